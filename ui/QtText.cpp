/*
 * Turns a URL's percent-decoded raw path bytes into a Qt string through PathFromNative, keeping
 * names that are not UTF-8.
 */
#include "ui/QtText.h"

#include "platform/Utf.h"

#include <QByteArray>

namespace sonavel {

QString LocalPathOfUrl(const QUrl& url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return ToQString(PathFromNative(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

} // namespace sonavel
