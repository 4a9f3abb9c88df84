#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace sonavel {

// The core's UTF-16 texts as Qt strings and back.
inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text)
{
    return text.toStdU16String();
}

// A local file URL's path with the bytes of its name kept: Qt's own conversion turns a name that
// is not UTF-8 into replacement characters, which no longer name the file on disk.
QString LocalPathOfUrl(const QUrl& url);

} // namespace sonavel
