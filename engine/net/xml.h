// A small reader for the XML documents the game downloads (the consent wording), on pugixml.
//
//   XmlDocument doc;
//   if (!doc.Parse(request->text())) Log::Warning(doc.error());
//   std::optional<std::string> title = doc.FirstElementText("titleText");
//
// Nothing here throws: malformed input is reported through Parse's result and error().
// pugixml never loads external entities or expands user-declared ones, so a hostile document
// cannot read files or blow up memory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Removes leading and trailing white space (space, tab, line feed, carriage return, vertical
// tab, form feed and the no-break space U+00A0).
std::string TrimWhiteSpace(std::string_view text);

class XmlDocument {
  public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    // Replaces the document. False for malformed input or a document without exactly one
    // root element; error() then says what is wrong (and on which line), and the document is
    // empty.
    bool Parse(std::string_view text);
    bool loaded() const { return loaded_; }
    const std::string& error() const { return error_; }

    // The first element with exactly this name anywhere in the document, in document order
    // (an element comes before its children, children before the next sibling): its inner
    // text (every text and CDATA piece inside it, nested elements included), trimmed.
    // Nothing when no element has the name.
    std::optional<std::string> FirstElementText(std::string_view name) const;
    // The same element's attribute, as written (not trimmed). Nothing when either is missing.
    std::optional<std::string> FirstElementAttribute(std::string_view name,
                                                     std::string_view attribute) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
    std::string error_;
};

}  // namespace engine
