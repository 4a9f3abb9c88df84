/*
 * Reads and writes whole INI documents for the file backend: a missing or unreadable file reads as
 * empty, and a write replaces the file atomically.
 */
#include "config/AppConfigDataIniFileBackend.h"

#include "config/ConfigFileIo.h"

namespace sonavel {

IniFile ReadIniDocument(const std::filesystem::path& path)
{
    const auto text = ReadConfigText(path);
    return text ? IniFile::Parse(*text) : IniFile{};
}

bool WriteIniDocument(const std::filesystem::path& path, const IniFile& document)
{
    return WriteFileAtomically(path, document.ToText());
}

} // namespace sonavel
