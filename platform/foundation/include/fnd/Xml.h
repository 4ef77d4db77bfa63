#pragma once
// XML documents from outside, read safely: bytes only (no file, no network),
// at most kMaxDocumentBytes, no entity substitution (a reference is left
// out of the texts), no DTD loaded or checked. Nodes are chosen by XPath
// with prefixes bound to namespace URIs; their attribute and node texts are
// plain text, never markup. A node keeps its document alive. Any thread, one
// document per thread at a time.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Error.h"

namespace fnd::xml {

inline constexpr std::size_t kMaxDocumentBytes = 1u << 20;
inline constexpr const char* kErrorDomain = "ZYRXmlErrorDomain";
enum XmlErrorCode : int {
    kErrorTooLarge = 1,  // over kMaxDocumentBytes: not read at all
    kErrorMalformed = 2, // not a well-formed document
    kErrorXPath = 3,     // the expression does not compile or names an unbound prefix
};

// prefix -> namespace URI
using Namespaces = std::map<std::string, std::string>;

struct DocumentData;

class Node {
public:
    // The local name (no prefix) and the namespace URI ("" when none).
    std::string name() const;
    std::string namespaceURI() const;
    // An attribute without a namespace by its name; none when absent.
    std::optional<std::string> attribute(const std::string& name) const;
    // The text of the node and its descendants, in document order.
    std::string text() const;

private:
    friend class Document;
    Node(std::shared_ptr<const DocumentData> doc, const void* node) : doc_(std::move(doc)), node_(node) {}
    std::shared_ptr<const DocumentData> doc_;
    const void* node_;
};

class Document {
public:
    // Nullopt with the error for a document too large or not well formed.
    static std::optional<Document> parse(std::string_view bytes, Error* error = nullptr);

    Node root() const;
    // The nodes the XPath selects from the root element (attribute and
    // element nodes alike; a number or text result selects none), in
    // document order. Nullopt with kErrorXPath for a bad expression.
    std::optional<std::vector<Node>> select(const std::string& xpath, const Namespaces& namespaces = {},
                                            Error* error = nullptr) const;

private:
    explicit Document(std::shared_ptr<const DocumentData> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<const DocumentData> doc_;
};

}  // namespace fnd::xml
