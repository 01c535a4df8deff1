#include "sys/archive/PlistXml.h"

#include "sys/archive/PlistNode.h"
#include "sys/foundation/AtomicFile.h"


#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lw {

bool PlistToXml(const CPlist& value, std::string& xml, std::string& error)
{
    PlistPtr root(PlistNodeFrom(value, {.cleanText = false, .finiteNumbersOnly = true}, error));
    if (!root)
        return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    if (!text) {
        error = "the property list could not be written";
        return false;
    }
    xml.assign(text, length);
    plist_to_xml_free(text);
    return true;
}

std::optional<CPlist> ReadPlistXmlFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "'" + path + "' is a folder";
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot open '" + path + "'";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    std::string reason;
    auto tree = PlistFromXml(ss.str(), reason);
    if (!tree)
        error = "'" + path + "' is " + (reason.rfind("not ", 0) == 0 ? reason : "refused: " + reason);
    return tree;
}

bool WritePlistXmlFile(const std::string& path, const CPlist& value, std::string& error)
{
    std::string xml;
    if (!PlistToXml(value, xml, error))
        return false;
    return WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()}, error);
}

} // namespace lw
