/*
 * Parses XML held in memory with libxml2 and answers XPath queries on the resulting tree.
 * Document::parse builds the tree and hands it to a DocumentData, which frees it when its last
 * owner goes; root and select then return Node handles, each made from a raw tree pointer and
 * doc_. Names, attributes and texts are read from the tree at each call and returned as copies.
 * Failures come back as nullopt, with the reason in error if the caller passed one.
 */
#include "fnd/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <mutex>

#include "fnd/Format.h"

namespace fnd::xml {

// Sole owner of the libxml2 tree; node pointers into it are valid only while this object lives.
struct DocumentData {
    xmlDocPtr doc = nullptr;
    ~DocumentData() {
        if (doc) xmlFreeDoc(doc);
    }
};

namespace {

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

Error makeError(int code, std::string message) { return Error{kErrorDomain, code, std::move(message)}; }

std::string fromXml(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Texts and CDATA below `node`; entity references are left out (never expanded).
void appendText(const xmlNode* node, std::string& out) {
    // Starts at node and goes on through its later siblings, so callers pass the first child, not
    // the element itself.
    for (const xmlNode* c = node; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) out += fromXml(c->content);
        else if (c->type == XML_ELEMENT_NODE) appendText(c->children, out);
    }
}

// XPath errors go to the caller, not to stderr.
void ignoreStructuredError(void*, xmlErrorPtr) {}

}  // namespace

std::string Node::name() const { return fromXml(static_cast<const xmlNode*>(node_)->name); }

std::string Node::namespaceURI() const {
    const auto* n = static_cast<const xmlNode*>(node_);
    return n->ns ? fromXml(n->ns->href) : std::string();
}

std::optional<std::string> Node::attribute(const std::string& name) const {
    const auto* n = static_cast<const xmlNode*>(node_);
    if (n->type != XML_ELEMENT_NODE) return std::nullopt;
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        // Attributes in a namespace are passed over, so asking for "id" does not find x:id. An
        // attribute that is present but empty gives an empty string, not nullopt.
        if (a->ns || fromXml(a->name) != name) continue;
        std::string value;
        appendText(a->children, value);
        return value;
    }
    return std::nullopt;
}

std::string Node::text() const {
    const auto* n = static_cast<const xmlNode*>(node_);
    std::string out;
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) out = fromXml(n->content);
    else appendText(n->children, out);
    return out;
}

std::optional<Document> Document::parse(std::string_view bytes, Error* error) {
    // The size is bounded before it is cast to int for the read call below.
    if (bytes.size() > kMaxDocumentBytes) {
        if (error) *error = makeError(kErrorTooLarge, fnd::format("the document has %u bytes, more than %u",
                                                                 bytes.size(), kMaxDocumentBytes));
        return std::nullopt;
    }
    initOnce();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        if (error) *error = makeError(kErrorMalformed, "no memory for the parser");
        return std::nullopt;
    }
    // No NOENT (entities stay references), no DTDLOAD/DTDVALID/DTDATTR, no HUGE
    // (libxml2's own depth and size limits hold); nothing is fetched.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    const bool wellFormed = doc && ctxt->wellFormed;
    std::string why = "not a well-formed XML document";
    // The error record belongs to ctxt, so its message is copied into why before the context is
    // freed. The tree is separate and survives that call.
    if (const xmlError* last = xmlCtxtGetLastError(ctxt); last && last->message) {
        std::string m = last->message;
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        why += fnd::format(" (line %d: %@)", last->line, m);
    }
    xmlFreeParserCtxt(ctxt);
    if (!wellFormed || !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        if (error) *error = makeError(kErrorMalformed, why);
        return std::nullopt;
    }
    // From here DocumentData frees the tree; until now each early return had to do it.
    auto data = std::make_shared<DocumentData>();
    data->doc = doc;
    return Document(std::move(data));
}

Node Document::root() const { return Node(doc_, xmlDocGetRootElement(doc_->doc)); }

std::optional<std::vector<Node>> Document::select(const std::string& xpath, const Namespaces& namespaces,
                                                  Error* error) const {
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_->doc);
    if (!ctx) {
        if (error) *error = makeError(kErrorXPath, "no memory for the XPath context");
        return std::nullopt;
    }
    ctx->error = ignoreStructuredError;
    // Relative paths start at the root element, so "item" selects its children of that name.
    ctx->node = xmlDocGetRootElement(doc_->doc);
    // In XPath 1.0 an unprefixed name matches only elements without a namespace, so even a
    // document's default namespace needs a prefix registered here.
    for (const auto& [prefix, uri] : namespaces)
        xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                           reinterpret_cast<const xmlChar*>(uri.c_str()));
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    xmlXPathFreeContext(ctx);
    if (!result) {
        if (error) *error = makeError(kErrorXPath, "the XPath \"" + fnd::printable(xpath) + "\" cannot be evaluated");
        return std::nullopt;
    }
    std::vector<Node> nodes;
    // An expression yielding a number, string or boolean, such as count(//a), gives an empty list
    // and no error.
    if (result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            const xmlNode* n = result->nodesetval->nodeTab[i];
            // Namespace nodes in a result are records owned by the result object, not parts of the
            // tree, and would dangle once it is freed. Comments and the document node are left out
            // as well.
            if (n && (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_TEXT_NODE ||
                      n->type == XML_CDATA_SECTION_NODE))
                nodes.push_back(Node(doc_, n));
        }
    }
    xmlXPathFreeObject(result);
    return nodes;
}

}  // namespace fnd::xml
