#pragma once
// The framework's configuration files as string trees. The mapper loads an XML file, selects the elements of a
// path and turns each into an entry named after the element whose attached list holds "Attributes" (its
// attributes as name=value lines); an element's children become a sibling entry "Childs". The loaders and
// managers walk these trees instead of the document.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"

#include <memory>
#include <string>
#include <vector>

namespace AppFrameBase {

// "Could not load XML File: <file>".
TN_DECLARE_EXCEPTION(EXMLFileFailed, Rtl::Exception);

// One loaded document. A file that is not well-formed leaves the document empty: every selection is empty.
class TXMLDataStream {
public:
    TXMLDataStream();
    ~TXMLDataStream();
    TXMLDataStream(const TXMLDataStream&) = delete;
    TXMLDataStream& operator=(const TXMLDataStream&) = delete;

    void LoadXMLFile(const std::string& fileName);
    // The nodes a path of element names selects from the document node ("DOM", "DOM/GlobalButtonMgr"), in
    // document order. The nodes live as long as the document.
    std::vector<void*> FindNode(const std::string& path) const;

private:
    struct TDocument;
    std::unique_ptr<TDocument> FDocument;
};

class TXMLDataMapper {
public:
    TXMLDataMapper();
    ~TXMLDataMapper();
    TXMLDataMapper(const TXMLDataMapper&) = delete;
    TXMLDataMapper& operator=(const TXMLDataMapper&) = delete;

    // A name of blanks does nothing.
    void LoadFile(const std::string& fileName);
    // Appends the tree of every selected node. The attached lists own their entries' lists; a root list that
    // should free the tree with it owns its objects (Find's does).
    void BuildTree(const std::string& path, Rtl::TStrings* strings);
    // A new tree owned by the caller.
    Rtl::TStringList* Find(const std::string& path);
    // Only "PageControl", "TabSheet" and "Frame" elements (any case) get an entry, with their attributes as
    // name=value lines in the entry's own list followed by their qualifying descendants; the descendants of other
    // elements are added to the list of the nearest qualifying ancestor.
    void BuildTreeEx(const std::string& path, Rtl::TStrings* strings);

private:
    TXMLDataStream FStream;
};

// A new list for a tree entry: it owns the lists of its own entries.
Rtl::TStringList* NewTreeList();
// The name of a tree entry: the part before "=", or the whole entry when that part is blank.
std::string TreeEntryName(const std::string& entry);
bool IsBlank(const std::string& text);

} // namespace AppFrameBase
