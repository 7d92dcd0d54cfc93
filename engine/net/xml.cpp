/*
 * Reads one XML text into a pugixml tree and answers lookups by element name. Parse() sets loaded_
 * only after the text has parsed and proved to have exactly one root element, and a failed Parse()
 * makes the lookups return nothing. A lookup walks the tree in document order, stops at the first
 * matching element and returns copies, so results stay valid after the next Parse().
 */
#include "engine/net/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <new>

namespace engine {
namespace {

// Length of the white space that starts at `s` (0 when none).
std::size_t WhiteSpaceAt(std::string_view s) {
    if (s.empty()) return 0;
    switch (s[0]) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\v':
        case '\f':
            return 1;
        default:
            break;
    }
    // U+00A0 is the two bytes C2 A0 in UTF-8. The casts matter because plain char may be signed,
    // and 0xC2 would then compare as a negative number.
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xC2 &&
        static_cast<unsigned char>(s[1]) == 0xA0)
        return 2;
    return 0;
}

bool EndsWithWhiteSpace(std::string_view s, std::size_t& length) {
    if (s.empty()) return false;
    if (std::size_t n = WhiteSpaceAt(s.substr(s.size() - 1)); n) {
        length = n;
        return true;
    }
    // The result must be exactly 2: for "a b" the last two bytes are " b", where WhiteSpaceAt()
    // reports 1 for the space although the text does not end in white space.
    if (s.size() >= 2 && WhiteSpaceAt(s.substr(s.size() - 2)) == 2) {
        length = 2;
        return true;
    }
    return false;
}

// The next node in document order below `root`, or an empty node at the end. Iterative, so a
// deeply nested document cannot overflow the stack.
pugi::xml_node NextInOrder(pugi::xml_node node, pugi::xml_node root) {
    if (pugi::xml_node child = node.first_child()) return child;
    // Climbs until some ancestor has a next sibling. Stopping at `root` keeps the walk inside its
    // subtree, so siblings of `root` are not visited.
    while (node && node != root) {
        if (pugi::xml_node sibling = node.next_sibling()) return sibling;
        node = node.parent();
    }
    return {};
}

pugi::xml_node FindFirst(const pugi::xml_document& doc, std::string_view name) {
    for (pugi::xml_node n = doc.first_child(); n; n = NextInOrder(n, doc))
        if (n.type() == pugi::node_element && name == n.name()) return n;
    return {};
}

// Joins the pieces with nothing between them: "<a>x<b>y</b>z</a>" gives "xyz". Under
// parse_default, pugixml drops text that is only white space between tags.
std::string InnerText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node n = element.first_child(); n; n = NextInOrder(n, element))
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
    return text;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
    while (std::size_t n = WhiteSpaceAt(text))
        text.remove_prefix(n);
    std::size_t n = 0;
    while (EndsWithWhiteSpace(text, n))
        text.remove_suffix(n);
    return std::string(text);
}

struct XmlDocument::Impl {
    pugi::xml_document doc;
};

// The special members are defined here because unique_ptr needs the complete Impl to destroy it.
XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

bool XmlDocument::Parse(std::string_view text) {
    // A moved-from object has no Impl, so parsing into it again needs a new one.
    if (!impl_) impl_ = std::make_unique<Impl>();
    loaded_ = false;
    error_.clear();
    try {
        impl_->doc.reset();
        pugi::xml_parse_result result = impl_->doc.load_buffer(
            text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
        if (!result) {
            auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset));
            offset = std::min(offset, text.size());
            std::size_t line =
                1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
            error_ = std::string("XML error on line ") + std::to_string(line) + ": " +
                     result.description();
            impl_->doc.reset();
            return false;
        }
    } catch (const std::bad_alloc&) {
        error_ = "XML error: out of memory";
        impl_->doc.reset();
        return false;
    }
    // pugixml accepts several top-level elements, so the single root is checked here; other
    // top-level nodes do not count.
    int roots = 0;
    for (pugi::xml_node n = impl_->doc.first_child(); n; n = n.next_sibling())
        roots += n.type() == pugi::node_element;
    if (roots != 1) {
        error_ = roots ? "XML error: more than one root element" : "XML error: no element";
        impl_->doc.reset();
        return false;
    }
    loaded_ = true;
    return true;
}

std::optional<std::string> XmlDocument::FirstElementText(std::string_view name) const {
    if (!loaded_) return std::nullopt;
    pugi::xml_node element = FindFirst(impl_->doc, name);
    if (!element) return std::nullopt;
    return TrimWhiteSpace(InnerText(element));
}

std::optional<std::string> XmlDocument::FirstElementAttribute(std::string_view name,
                                                              std::string_view attribute) const {
    if (!loaded_) return std::nullopt;
    pugi::xml_node element = FindFirst(impl_->doc, name);
    if (!element) return std::nullopt;
    // Only the first element with the name is examined, even if a later one has the attribute. An
    // attribute present but empty gives an empty string, not nullopt.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        if (attribute == a.name()) return std::string(a.value());
    return std::nullopt;
}

}  // namespace engine
