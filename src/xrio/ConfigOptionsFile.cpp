/*
 * Reads the device definitions of an XML file into plain structures: each Device child of the root
 * gives its order code fields with their options, and its ports. The readers walk the libxml2 tree
 * by element name and skip what they don't know, so missing elements and attributes leave defaults
 * or empty strings instead of failing the read. Values are copied into strings, so the result
 * outlives the tree.
 */
#include "xrio/ConfigOptionsFile.h"

#include "common/Utf8.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// No network access while parsing, and libxml2 prints no messages; a failed parse shows only as a
// null document.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// An attribute of this many characters or more reads as empty, as the original's buffer did.
constexpr size_t kMaxAttributeChars = 32000;

// The position here is the index into the device's ports, so the order matters.
constexpr std::array<const char*, kConfigPortCount> kPortElements = {"Port1", "Port2", "Port3",
                                                                     "Port4", "EthPort1", "EthPort2"};

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool Named(const xmlNode* node, const char* name)
{
    // The type is tested first because text and comment nodes sit among the children too.
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The children of `parent` named `name`, in order.
template <class F>
void ForEachChild(const xmlNode* parent, const char* name, F&& f)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (Named(child, name))
            f(child);
}

const xmlNode* FirstChild(const xmlNode* parent, const char* name)
{
    for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (Named(child, name))
            return child;
    return nullptr;
}

const xmlAttr* FindAttribute(const xmlNode* node, const char* name)
{
    // Only attributes without a namespace prefix match.
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next)
        if (a->ns == nullptr && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0)
            return a;
    return nullptr;
}

std::string Attribute(const xmlNode* node, const char* name)
{
    const xmlAttr* a = FindAttribute(node, name);
    if (a == nullptr)
        return {};
    // Only the literal text: a reference to a declared entity is not expanded.
    std::string text;
    for (const xmlNode* part = a->children; part != nullptr; part = part->next)
        if (part->type == XML_TEXT_NODE && part->content != nullptr)
            text += reinterpret_cast<const char*>(part->content);
    // The limit counts UTF-16 units, not bytes, hence the conversion just to measure.
    if (Utf8ToUtf16(text).size() >= kMaxAttributeChars)
        return {};
    return text;
}

// The leading decimal number of `text` as the C library reads it; 0 when there is none.
int32_t DecimalPrefix(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // Clamping at every digit keeps the product far inside 64 bits however long the number is.
    // "-12ab" gives -12, and "99999999999" gives INT32_MAX.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

OrderCodeOption ReadOption(const xmlNode* node)
{
    OrderCodeOption option;
    const std::u16string value = Utf8ToUtf16(Attribute(node, "value"));
    // Only the first UTF-16 unit counts; a missing or empty attribute becomes '?'.
    option.value = value.empty() ? u'?' : value.front();
    option.name = Attribute(node, "name");
    option.condition = Attribute(node, "condition");
    option.addCondition = Attribute(node, "addCondition");
    // The presence of the attribute decides, not its text: an empty forceidx still forces field 0.
    // Without it forcevalue is ignored.
    if (FindAttribute(node, "forceidx") != nullptr) {
        option.forcedField = DecimalPrefix(Attribute(node, "forceidx"));
        option.forcedValue = Attribute(node, "forcevalue");
    }
    // Compared exactly, so "True" or "1" counts as false.
    option.sum = Attribute(node, "sumoptions") == "true";
    return option;
}

ConfigDeviceDef ReadDevice(const xmlNode* node)
{
    ConfigDeviceDef device;
    device.type = Attribute(node, "type");
    if (const xmlNode* ordercode = FirstChild(node, "Ordercode")) {
        ForEachChild(ordercode, "Field", [&](const xmlNode* f) {
            OrderCodeField field;
            field.name = Attribute(f, "name");
            ForEachChild(f, "Option", [&](const xmlNode* o) { field.options.push_back(ReadOption(o)); });
            device.fields.push_back(std::move(field));
        });
    }
    if (const xmlNode* ports = FirstChild(node, "Ports")) {
        for (int i = 0; i < kConfigPortCount; ++i) {
            // A port without an element keeps its default entry, so the later ports don't move up.
            if (const xmlNode* port = FirstChild(ports, kPortElements[i])) {
                device.ports[i].parameter = Attribute(port, "parameter");
                device.ports[i].label = Attribute(port, "name");
            }
        }
    }
    return device;
}

} // namespace

std::optional<std::vector<ConfigDeviceDef>> ReadConfigOptionsFile(const std::string& path)
{
    // Owns the tree until return, on the early exits too.
    const std::unique_ptr<xmlDoc, DocFree> doc(xmlReadFile(path.c_str(), nullptr, kParseOptions));
    if (!doc)
        return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr)
        return std::nullopt;
    std::vector<ConfigDeviceDef> devices;
    // The root's own name is not checked. A well-formed file without Device elements gives an
    // empty list, which callers can tell from the nullopt of a file that could not be parsed.
    ForEachChild(root, "Device", [&](const xmlNode* d) { devices.push_back(ReadDevice(d)); });
    return devices;
}
