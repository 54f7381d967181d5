#pragma once
// Inside unit tcXML: the parse tree shared by the reader (tcXML.cpp) and the search paths (tcXMLPath.cpp).

#include "foundation/util/xml/tcXML.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BaseRuntime::xmltree {

// One element, or the document node (no tag of its own; its children are the top-level elements). Positions
// are 1-based byte positions in the document's text; 0 where the element never got that far (an element left
// open by a failed parse has no end).
struct TxmlElem {
    std::string Tag;
    TxmlElem* Parent = nullptr;
    std::vector<TxmlElem*> Children; // owned by the document
    std::size_t StartOpen = 0;       // the "<"
    std::size_t StartClose = 0;      // the ">" that ends the start tag
    std::size_t EndOpen = 0;         // the "<" of the end tag (an empty tag: StartClose)
    std::size_t EndClose = 0;        // the ">" of the end tag (an empty tag: StartClose)
    bool EmptyTag = false;
    bool Simple = true; // no child element
    bool IsDocument = false;
    Rtl::Intf<IxmlAttributes> Attributes; // parsed on first use
    // The path bundles' keys of the element: the CRC of tag, attribute name and value, per attribute, sorted.
    std::vector<std::uint32_t> HashKeys;
    bool HashKeysMade = false;
};

// The document. Its class name is part of some messages.
class TxmlNode final : public Rtl::TInterfacedObject, public IxmlRoot {
    TN_CLASS(TxmlNode, Rtl::TInterfacedObject, IxmlRoot)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TxmlNode();
    ~TxmlNode() override;

    std::string GetXML() override;
    Rtl::Intf<ItcError> GetError() override;
    std::int32_t GetLeafCount() override;
    std::int32_t GetNodeCount() override;
    void SetXML(const std::string& text) override;
    Rtl::Intf<IxmlReader> GetReader() override;
    void ParseText(const std::string& text, bool noRaise) override;
    void ParseBlock(ItcMemoryBlock* block, bool noRaise) override;
    Rtl::Intf<IxmlRipper> GetRipper() override;
    Rtl::Intf<IxmlVecReader> FindByAttribute(const std::string& attrName, const std::string& attrValue,
                                             bool mode) override;
    Rtl::Intf<IxmlVecReader> SearchForPath(IxmlPath* path) override;
    Rtl::Intf<IxmlVecReader> FindByTag(const std::string& tagName) override;
    Rtl::Intf<IxmlVecReader> FindByTagAndAttribute(const std::string& tagName, const std::string& attrName,
                                                   const std::string& attrValue) override;

    // ---- For the readers and the paths

    // The block's bytes as they are now (a caller may change a block it shares with the document: every use is
    // checked against the present size).
    std::string_view Text() const;
    TxmlElem* DocumentNode() { return &FDocument; }
    const std::vector<TxmlElem*>& Leaves() const { return FLeaves; }
    // Changes with every parse: readers of an earlier tree stand on none.
    std::uint64_t Generation() const { return FGeneration; }
    // The element's attributes, parsed on first use (EtcXML for malformed ones, and then nothing is kept).
    Rtl::Intf<IxmlAttributes> AttributesOf(TxmlElem* e);
    // The element's attributes, or null when they cannot be read.
    Rtl::Intf<IxmlAttributes> AttributesOrNull(TxmlElem* e);
    Rtl::Intf<IxmlReader> NewReader(TxmlElem* e);

private:
    void Reset();
    // Parses the block; on a syntax error returns false with the message (location appended) and the location.
    bool Parse(std::string& message, std::int32_t& line, std::int32_t& column);
    TxmlElem* NewElement(TxmlElem* parent);

    Rtl::Intf<ItcMemoryBlock> FBlock; // the text
    TxmlElem FDocument;
    std::deque<TxmlElem> FElements; // every element, flat (no recursion to free a deep tree), allocated in blocks
    std::vector<TxmlElem*> FLeaves;
    Rtl::Intf<ItcError> FResult;
    std::uint64_t FGeneration = 0;
};

// A new empty list of readers.
Rtl::Intf<IxmlVecReader> NewVecReader();
// The document behind a root of this unit; null for any other.
TxmlNode* AsDocument(IxmlRoot* root);

// Visits E and then its descendants, depth first in document order (a node before its children), without
// recursion.
template <class F>
void VisitDepthFirst(TxmlElem* start, F&& f) {
    std::vector<TxmlElem*> stack{start};
    while (!stack.empty()) {
        TxmlElem* e = stack.back();
        stack.pop_back();
        f(e);
        for (auto it = e->Children.rbegin(); it != e->Children.rend(); ++it) stack.push_back(*it);
    }
}

} // namespace BaseRuntime::xmltree
