/*
 * Feeds XML held in strings to XmlDocument and checks what its lookups return. The document tests
 * parse first, because lookups answer from the latest parse; after a failed one they find nothing
 * and the error text is set. Results are optional, which keeps a missing element apart from an
 * empty one. Most tests run a table of inputs beside the expected texts, and the last one covers
 * the trimming function by itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/net/xml.h"

using namespace engine;

namespace {

// The wording document as the consent dialog receives it.
const char* kWording = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <dialog>
    <titleText>
        Your privacy
    </titleText>
    <text1><![CDATA[We & our partners <show> ads.]]></text1>
    <text2>Ads stay &quot;non-personalised&quot; &amp; fun.</text2>
  </dialog>
  <buttons yes="y">
    <yesText>Yes</yesText>
    <noText>	No	</noText>
  </buttons>
  <titleText>second, never used</titleText>
  <enableCheck>yes</enableCheck>
</config>)";

}  // namespace

TEST(XmlDocument, FindsTheFirstElementOfANameAnywhere) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse(kWording)) << doc.error();
    EXPECT_TRUE(doc.error().empty());
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    // Names match by exact case. The text comes back trimmed, with entities and CDATA resolved,
    // and the later titleText outside the dialog is never returned.
    const Case cases[] = {
        {"titleText", "Your privacy"},
        {"text1", "We & our partners <show> ads."},
        {"text2", "Ads stay \"non-personalised\" & fun."},
        {"yesText", "Yes"},
        {"noText", "No"},
        {"enableCheck", "yes"},
        {"TitleText", std::nullopt},
        {"missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.FirstElementText(c.name), c.text) << c.name;
    EXPECT_EQ(doc.FirstElementAttribute("buttons", "yes"), "y");
    // A missing attribute and a missing element give the same nullopt.
    EXPECT_EQ(doc.FirstElementAttribute("buttons", "no"), std::nullopt);
    EXPECT_EQ(doc.FirstElementAttribute("missing", "yes"), std::nullopt);
}

TEST(XmlDocument, InnerTextJoinsNestedTextInDocumentOrder) {
    struct Case {
        const char* xml;
        const char* name;
        std::string text;
    };
    // In the first case the pieces " one ", "two", " three" and " four " are joined as they are
    // and trimmed only at the outer ends, so inner spaces survive. An empty first element still
    // wins over a later one with text. Comments and processing instructions add nothing.
    const Case cases[] = {
        {"<a> one <b>two</b><c><![CDATA[ three]]></c> four </a>", "a", "one two three four"},
        {"<r><x/><x>later</x></r>", "x", ""},                       // the first is empty
        {"<r><p><x>deep</x></p><x>shallow</x></r>", "x", "deep"},   // document order, not depth
        {"<r><x>\xC2\xA0 spaced \xC2\xA0</x></r>", "x", "spaced"},  // no-break spaces trimmed
        {"<r><x>caf\xC3\xA9 &#x65E5;</x></r>", "x", "caf\xC3\xA9 \xE6\x97\xA5"},
        {"<r><x><!-- note -->kept<?pi ignored?></x></r>", "x", "kept"},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.Parse(c.xml)) << c.xml << ": " << doc.error();
        EXPECT_EQ(doc.FirstElementText(c.name), c.text) << c.xml;
    }
}

TEST(XmlDocument, ReportsMalformedInputWithoutThrowing) {
    struct Case {
        std::string xml;
        const char* line;  // where the error is reported
    };
    // A null line means that only failure is checked, not its position. In the sixth case the
    // wrong closing tag stands on the third line. The explicit length of 8 keeps the NUL byte
    // inside the string, which a plain literal would end at.
    const Case cases[] = {
        {"", nullptr},
        {"   \n  ", nullptr},
        {"just text", nullptr},
        {"<a>", "line 1"},
        {"<a><b></a>", "line 1"},
        {"<a>\n<b>\n</c>\n</a>", "line 3"},
        {"<a x=1/>", "line 1"},
        {"<a></a><b></b>", nullptr},
        {"<a><![CDATA[open", "line 1"},
        {std::string("<a>\0</a>", 8), nullptr},
        {"\xFF\xFE<\x00", nullptr},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        bool ok = doc.Parse(c.xml);
        EXPECT_FALSE(ok) << c.xml;
        EXPECT_FALSE(doc.loaded());
        EXPECT_FALSE(doc.error().empty()) << c.xml;
        if (c.line) {
            EXPECT_NE(doc.error().find(c.line), std::string::npos) << doc.error();
        }
        EXPECT_EQ(doc.FirstElementText("a"), std::nullopt);
    }
}

TEST(XmlDocument, ReparsingReplacesTheDocument) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse("<a>first</a>"));
    // The same object is used three times: a failed parse must empty it, and the next good parse
    // must clear the error.
    EXPECT_FALSE(doc.Parse("<a>broken"));
    EXPECT_EQ(doc.FirstElementText("a"), std::nullopt);  // nothing of the old document stays
    ASSERT_TRUE(doc.Parse("<r><a>second</a></r>"));
    EXPECT_EQ(doc.FirstElementText("a"), "second");
    EXPECT_TRUE(doc.error().empty());
}

TEST(XmlDocument, NeverLoadsOrExpandsDeclaredEntities) {
    const char* hostile = R"(<?xml version="1.0"?>
<!DOCTYPE a [
  <!ENTITY file SYSTEM "file:///etc/passwd">
  <!ENTITY lol "lollollollollollollollollollol">
  <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
]>
<a>&file;|&lol2;</a>)";
    XmlDocument doc;
    // Declaring entities is not an error; they are just not replaced.
    ASSERT_TRUE(doc.Parse(hostile)) << doc.error();
    std::optional<std::string> text = doc.FirstElementText("a");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("root:"), std::string::npos);
    // "&file;|&lol2;" is 13 characters as written, while expanding the second reference would go
    // far past 64.
    EXPECT_LT(text->size(), 64u);  // references stay as written
}

TEST(XmlDocument, DeepNestingIsWalkedWithoutRecursion) {
    std::string xml;
    // At this depth a walk that calls itself for each level could run out of stack.
    const int depth = 100000;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += "<x>bottom</x>";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse(xml)) << doc.error();
    EXPECT_EQ(doc.FirstElementText("x"), "bottom");
    // The first "d" is the outermost, so its text has to be gathered through all the levels.
    EXPECT_EQ(doc.FirstElementText("d"), "bottom");
}

TEST(TrimWhiteSpace, RemovesAsciiAndNoBreakSpacesAtBothEnds) {
    struct Case {
        std::string in, out;
    };
    // The no-break space is the byte pair C2 A0 and has to be trimmed as a pair. Cutting single
    // bytes would break the last two cases, which hold only one half of it.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b  ", "a b"},
        {"\xC2\xA0x\xC2\xA0", "x"},
        {"\xC2x", "\xC2x"},          // a lone lead byte is not space
        {"x\xC3\xA0", "x\xC3\xA0"},  // à ends in 0xA0 but is a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimWhiteSpace(c.in), c.out) << c.in;
}
