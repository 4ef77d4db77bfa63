// XML from outside: nodes chosen by XPath with bound prefixes, attribute and
// node texts as plain text, and the limits: size, entities, broken documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fnd/Xml.h"

namespace xmltests {

using fnd::xml::Document;

const char* const kCategories = R"(<?xml version="1.0" encoding="UTF-8"?>
<app:categories xmlns:app="http://www.w3.org/2007/app" xmlns:atom="http://www.w3.org/2005/Atom"
    xmlns:yt="http://gdata.youtube.example/schemas/2007" fixed="no"
    scheme="http://gdata.youtube.example/schemas/2007/categories.cat">
  <atom:category term="Film" label="Film &amp; Animation" xml:lang="en-US"><yt:assignable/></atom:category>
  <atom:category term="Autos" label="Autos &lt;b&gt;"><yt:assignable/></atom:category>
  <atom:category term="Shows"><yt:assignable/></atom:category>
  <atom:category term="Movies" label="Movies"><yt:deprecated/></atom:category>
  <other:category xmlns:other="urn:other" term="Stray"><yt:assignable/></other:category>
</app:categories>)";

const fnd::xml::Namespaces kNamespaces{{"app", "http://www.w3.org/2007/app"},
                                       {"atom", "http://www.w3.org/2005/Atom"},
                                       {"yt", "http://gdata.youtube.example/schemas/2007"}};

TEST(Xml, SelectsByPrefixesBoundToNamespacesAndReadsAttributes) {
    fnd::Error error;
    auto doc = Document::parse(kCategories, &error);
    ASSERT_TRUE(doc) << error.message;
    EXPECT_EQ(doc->root().name(), "categories");
    EXPECT_EQ(doc->root().namespaceURI(), "http://www.w3.org/2007/app");
    auto nodes = doc->select("/app:categories/atom:category[yt:assignable]", kNamespaces, &error);
    ASSERT_TRUE(nodes) << error.message;
    std::vector<std::string> terms, labels;
    for (const auto& n : *nodes) {
        terms.push_back(n.attribute("term").value_or("?"));
        labels.push_back(n.attribute("label").value_or("(none)"));
    }
    // The other namespace's element and the unassignable one are not chosen;
    // escapes come back as their characters, as plain text.
    EXPECT_EQ(terms, (std::vector<std::string>{"Film", "Autos", "Shows"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Film & Animation", "Autos <b>", "(none)"}));
    // A namespaced attribute is not an attribute without a namespace.
    EXPECT_FALSE((*nodes)[0].attribute("lang"));
    // Relative to the root element, as the form asks.
    auto relative = doc->select("app:categories/atom:category[yt:assignable]", kNamespaces);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->size(), 0u) << "relative paths start at the root element";
    auto fromRoot = doc->select("atom:category[yt:assignable]/@term", kNamespaces);
    ASSERT_TRUE(fromRoot);
    ASSERT_EQ(fromRoot->size(), 3u);
    EXPECT_EQ((*fromRoot)[2].text(), "Shows");

    // An unbound prefix and a broken expression are errors, not empty answers.
    EXPECT_FALSE(doc->select("/app:categories/yt:category", {{"app", "http://www.w3.org/2007/app"}}, &error));
    EXPECT_EQ(error.code, fnd::xml::kErrorXPath);
    EXPECT_FALSE(doc->select("/app:categories[", kNamespaces, &error));
    EXPECT_EQ(error.code, fnd::xml::kErrorXPath);
}

TEST(Xml, NodeTextsJoinTextAndCData) {
    auto doc = Document::parse("<a>one <b>two</b><![CDATA[<three>]]><!-- no --></a>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().text(), "one two<three>");
}

TEST(Xml, EntitiesAreNotExpandedAndNothingIsFetched) {
    // Internal and external entities alike stay references: left out of the texts.
    const std::string doc = R"(<?xml version="1.0"?>
<!DOCTYPE a [
  <!ENTITY inner "expanded">
  <!ENTITY outer SYSTEM "file:///etc/hostname">
]>
<a x="[&inner;]">[&inner;][&outer;]</a>)";
    fnd::Error error;
    auto parsed = Document::parse(doc, &error);
    ASSERT_TRUE(parsed) << error.message;
    EXPECT_EQ(parsed->root().text(), "[][]");
    EXPECT_EQ(parsed->root().attribute("x"), std::optional<std::string>("[]"));
    // An external DTD is not loaded: its entities are unknown, and the document stands.
    auto external = Document::parse(R"(<!DOCTYPE a SYSTEM "http://127.0.0.1:9/a.dtd"><a>t</a>)", &error);
    ASSERT_TRUE(external) << error.message;
    EXPECT_EQ(external->root().text(), "t");
    // Nested entities (a growing expansion) are refused or left unexpanded, never grown.
    std::string nested = "<!DOCTYPE a [<!ENTITY l \"lol\">";
    std::string ref = "&l;";
    for (int level = 2; level <= 6; ++level) {
        std::string value;
        for (int i = 0; i < 10; ++i) value += ref;
        nested += "<!ENTITY l" + std::to_string(level) + " \"" + value + "\">";
        ref = "&l" + std::to_string(level) + ";";
    }
    nested += "]><a>" + ref + "</a>";
    if (auto grown = Document::parse(nested)) {
        EXPECT_EQ(grown->root().text(), "");
    }
}

TEST(Xml, TooLargeAndBrokenDocumentsAreErrors) {
    std::string big = "<a>" + std::string(fnd::xml::kMaxDocumentBytes, 'x') + "</a>";
    fnd::Error error;
    EXPECT_FALSE(Document::parse(big, &error));
    EXPECT_EQ(error.domain, fnd::xml::kErrorDomain);
    EXPECT_EQ(error.code, fnd::xml::kErrorTooLarge);
    // Exactly the limit is read.
    std::string limit = "<a>" + std::string(fnd::xml::kMaxDocumentBytes - 7, 'x') + "</a>";
    ASSERT_EQ(limit.size(), fnd::xml::kMaxDocumentBytes);
    EXPECT_TRUE(Document::parse(limit, &error)) << error.message;

    for (const std::string& broken : std::vector<std::string>{"", "not xml", "<a><b></a>", "<a>&undefined;</a>x", "<a></a><b/>",
                                                                std::string("<a>\0</a>", 8)}) {
        error = {};
        EXPECT_FALSE(Document::parse(broken, &error)) << broken;
        EXPECT_EQ(error.code, fnd::xml::kErrorMalformed) << broken;
        EXPECT_FALSE(error.message.empty());
    }
}

}  // namespace xmltests
