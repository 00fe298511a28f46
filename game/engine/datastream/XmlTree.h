#pragma once
// Binding of XML files to node trees. The document is first turned into a plain tree in
// which an element's attributes come first, as childless items, followed by its child
// elements; the binder then walks that tree by name, so an attribute and a child element
// of the same name fill the same member.
#include <string>
#include <vector>

class TiXmlElement;

namespace Quelm::DataStream {

class DataNode;

class XmlTree {
public:
    explicit XmlTree(const std::string& name = std::string());
    virtual ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    void Clear();
    // Takes ownership and becomes the child's parent.
    void AddChild(XmlTree* child);
    // 1 once the element has been copied (always, for a non-null element).
    int BuildFromElement(const TiXmlElement* element);
    // Parses text (up to length bytes, or the first NUL); 0 on a parse error or a
    // document without an element.
    int Parse(const char* text, int length);

    XmlTree* GetParent() const { return parent_; }
    const std::vector<XmlTree*>& GetChildren() const { return children_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetText() const { return text_; }
    void SetName(const std::string& name) { name_ = name; }
    void SetText(const std::string& text) { text_ = text; }

private:
    XmlTree* parent_ = nullptr;
    std::vector<XmlTree*> children_;
    std::string name_;
    std::string text_;
};

// Fills node from tree: the node takes the tree's text, then each child item goes to the
// node's child of that name; items no node answers to are skipped with everything below.
void BindXmlTree(const XmlTree* tree, DataNode* node);

// 1 when the file was read, parsed and bound; 0 otherwise, with root untouched.
int LoadXmlIntoNode(const std::string& path, DataNode* root);

} // namespace Quelm::DataStream
