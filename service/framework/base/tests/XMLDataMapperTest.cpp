/*
 * Checks how the XML mapper turns documents into nested string lists, in which an entry's attached
 * object is the list one level below. The tree tests write a file, load it, ask for a tree and
 * compare it as indented text, so one string covers names, order and nesting together.
 */
#include "service/framework/base/XMLDataMapper.h"

#include "platform/testsupport/Raises.h"
#include "platform/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace AppFrameBase;

namespace {

// The tree as indented lines: an entry, then its attached list one level deeper.
void Dump(const Rtl::TStrings* list, int depth, std::string& out) {
    for (int i = 0; i < list->Count(); ++i) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + list->Get(i) + "\n";
        // An entry without an attached list gives a null pointer here, which ends the descent.
        if (auto* sub = dynamic_cast<const Rtl::TStrings*>(list->Objects(i))) Dump(sub, depth + 1, out);
    }
}

std::string Dump(const Rtl::TStrings* list) {
    std::string out;
    Dump(list, 0, out);
    return out;
}

// Binary mode keeps the text byte for byte, with no change of line ends.
std::string WriteFile(const TnTest::TempFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(XMLDataMapperTest, TreeRules) {
    TnTest::TempFolder folder;
    const std::string file = WriteFile(folder, "startup.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<DOM>
  <!-- the packages -->
  <Package PackageName="AppFrameObjects.bpl" Version="1.0.0.0001"/>
  <Package PackageName="AppFrameObjects.bpl" Version="1.0.0.0001"/>
  <Instances ServiceClass="TLocalizationService"><Empty/></Instances>
  <Note>text</Note>
</DOM>)");
    TXMLDataMapper mapper;
    mapper.LoadFile(file);
    // Find hands the list over to the caller, so the test takes ownership of it.
    std::unique_ptr<Rtl::TStringList> tree(mapper.Find("DOM"));
    // Each element gets an Attributes entry, even an empty one, while Childs appears only where
    // there are child nodes. Equal elements stay separate, the comment is dropped, and text shows
    // up as #text without its content.
    EXPECT_EQ(Dump(tree.get()),
              "DOM\n"
              "  Attributes\n"
              "Childs\n"
              "  Package\n"
              "    Attributes\n"
              "      PackageName=AppFrameObjects.bpl\n"
              "      Version=1.0.0.0001\n"
              "  Package\n"
              "    Attributes\n"
              "      PackageName=AppFrameObjects.bpl\n"
              "      Version=1.0.0.0001\n"
              "  Instances\n"
              "    Attributes\n"
              "      ServiceClass=TLocalizationService\n"
              "  Childs\n"
              "    Empty\n"
              "      Attributes\n"
              "  Note\n"
              "    Attributes\n"
              "  Childs\n"
              "    #text\n");
    // "Childs" is the element's sibling; a path that selects nothing adds nothing.
    std::unique_ptr<Rtl::TStringList> none(mapper.Find("DOM/Missing"));
    EXPECT_EQ(none->Count(), 0);
    std::unique_ptr<Rtl::TStringList> packages(mapper.Find("DOM/Package"));
    EXPECT_EQ(packages->Count(), 2); // no children, no "Childs"
}

// BuildTreeEx lifts nested nodes over the elements it skips: the TabSheet inside Group lands
// directly below pagecontrol. Attributes follow their element without an Attributes heading.
TEST(XMLDataMapperTest, PagesTreeKeepsOnlyPagesTabsAndFrames) {
    TnTest::TempFolder folder;
    const std::string file = WriteFile(folder, "ui.xml", R"(<DOM>
  <FrameMgr>
    <pagecontrol Name="pcMain">
      <Group><TabSheet Caption="Overview"><Frame Class="TFraOverview" Path="A"/></TabSheet></Group>
      <TabSheet Caption="Checks"/>
    </pagecontrol>
  </FrameMgr>
</DOM>)");
    TXMLDataMapper mapper;
    mapper.LoadFile(file);
    Rtl::TStringList tree(true);
    mapper.BuildTreeEx("DOM", &tree);
    EXPECT_EQ(Dump(&tree),
              "pagecontrol\n"
              "  Name=pcMain\n"
              "  TabSheet\n"
              "    Caption=Overview\n"
              "    Frame\n"
              "      Class=TFraOverview\n"
              "      Path=A\n"
              "  TabSheet\n"
              "    Caption=Checks\n");
}

TEST(XMLDataMapperTest, MissingMalformedAndBlankFiles) {
    TnTest::TempFolder folder;
    TXMLDataMapper mapper;
    const std::string missing = folder.File("none.xml");
    EXPECT_EQ(TnTest::MessageOf<EXMLFileFailed>([&] { mapper.LoadFile(missing); }),
              "Could not load XML File: " + missing);
    mapper.LoadFile("   "); // nothing happens
    // A malformed file raises nothing, unlike a missing one; it leaves the mapper without a tree,
    // so Find returns an empty list.
    mapper.LoadFile(WriteFile(folder, "bad.xml", "<DOM><Package></DOM>"));
    std::unique_ptr<Rtl::TStringList> tree(mapper.Find("DOM"));
    EXPECT_EQ(tree->Count(), 0);
}
