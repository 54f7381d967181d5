#pragma once
// Schema class ids that the model's units register when the library loads and give back when it unloads.
// A schema service that unloads empties the registry; the model service registers the missing ones again
// when it is made.

#include "platform/rtl/Object.h"

#include <string>
#include <vector>

namespace BaseModel {

struct TModelClassIdRow {
    std::string ClassId;
    std::string Description;
    std::string Category;
    Rtl::TClass Class;
};

// A second name for a registered class id.
struct TModelClassIdAlias {
    std::string Alias;
    std::string ClassId;
};

// One unit's rows, registered in order by the constructor and unregistered in reverse by the destructor; its
// aliases are registered after the rows and go with their class ids.
class TModelClassIdsRegistrar {
public:
    explicit TModelClassIdsRegistrar(std::vector<TModelClassIdRow> rows, std::vector<TModelClassIdAlias> aliases = {});
    ~TModelClassIdsRegistrar();
    TModelClassIdsRegistrar(const TModelClassIdsRegistrar&) = delete;
    TModelClassIdsRegistrar& operator=(const TModelClassIdsRegistrar&) = delete;

    const std::vector<TModelClassIdRow>& Rows() const { return FRows; }
    const std::vector<TModelClassIdAlias>& Aliases() const { return FAliases; }

private:
    std::vector<TModelClassIdRow> FRows;
    std::vector<TModelClassIdAlias> FAliases;
};

namespace uModelClassIds {
// Registers every row and alias of the loaded units that the registry does not hold.
void EnsureModelClassIds();
} // namespace uModelClassIds

} // namespace BaseModel
