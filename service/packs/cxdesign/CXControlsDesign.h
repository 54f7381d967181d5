#pragma once
// The design-time package of the extended controls: a small designer registry of our own (palette pages,
// property editors by type, class and name, action and streamable classes, palette images), the editors' view of
// the property they edit, the modal-result and tab-stop property editors and the registration.

#include "platform/rtl/Classes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CXControlsDesign {

// What an editor sees of the edited property.
class IPropertyEditorHost {
public:
    virtual ~IPropertyEditorHost() = default;
    virtual std::int64_t GetOrdValue() = 0;
    virtual void SetOrdValue(std::int64_t value) = 0;
    virtual Rtl::TComponent* Component() = 0;
    virtual std::string PropertyName() = 0;
    virtual std::string PropertyTypeName() = 0;
};

enum TPropertyAttribute : std::uint8_t { paValueList = 1, paMultiSelect = 2, paRevertable = 4, paDialog = 8 };

class TPropertyEditor {
public:
    explicit TPropertyEditor(IPropertyEditorHost& host) : Host(host) {}
    virtual ~TPropertyEditor() = default;
    virtual unsigned GetAttributes() { return 0; }
    virtual std::string GetValue() = 0;
    virtual void GetValues(const std::function<void(const std::string&)>&) {}
    virtual void SetValue(const std::string&) {}
    virtual void Edit() {}

protected:
    IPropertyEditorHost& Host;
};

using TEditorFactory = std::function<std::unique_ptr<TPropertyEditor>(IPropertyEditorHost&)>;

struct TEditorRegistration {
    std::string PropertyType;
    std::string ComponentClass; // empty: every class
    std::string PropertyName;   // empty: every property of the type
    TEditorFactory Create;
};

struct TPaletteCall {
    std::string Page;
    std::vector<std::string> Classes;
};

class TDesignerRegistry {
public:
    void RegisterComponents(const std::string& page, const std::vector<std::string>& classes);
    void RegisterPropertyEditor(const std::string& type, const std::string& componentClass,
                                const std::string& propertyName, TEditorFactory create);
    void RegisterActions(const std::string& category, const std::vector<std::string>& classes);
    void RegisterClass(const std::string& name);
    // The editor for a property of that type, class (and its ancestors, given from the class up) and name; the
    // latest matching registration wins; null when none matches.
    const TEditorRegistration* FindEditor(const std::string& type, const std::vector<std::string>& classChain,
                                          const std::string& propertyName) const;
    std::vector<TPaletteCall> Palette;
    std::vector<TEditorRegistration> Editors;
    std::vector<std::pair<std::string, std::vector<std::string>>> Actions;
    std::vector<std::string> Streamable;
    // The names of the palette images the package carries (classes in capitals).
    std::vector<std::string> Images;
};

// The 24 x 24 palette image of a class: the package's own when it carries one, else the designer's default.
QImage PaletteImage(const TDesignerRegistry& registry, const std::string& className);
QImage DefaultPaletteImage();

// The modal-result names 0 to 17.
extern const char* const ModalResultNames[18];

class TCXButtonModalResultProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    unsigned GetAttributes() override { return paValueList | paMultiSelect | paRevertable; }
    std::string GetValue() override;
    void GetValues(const std::function<void(const std::string&)>& add) override;
    // Empty: 0; a name (any case): its value; else a decimal number (EConvertError otherwise).
    void SetValue(const std::string& text) override;
};

class TCXTabStopsProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    unsigned GetAttributes() override { return paDialog; }
    std::string GetValue() override;
    // The Tab Stop Editor, modal; OK copies the preview's stops into the edited list box.
    void Edit() override;
};

// Fills the registry, in the order the designer shows.
void Register(TDesignerRegistry& registry);

} // namespace CXControlsDesign
