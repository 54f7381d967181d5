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

// One unit's rows, registered in order by the constructor and unregistered in reverse by the destructor.
class TModelClassIdsRegistrar {
public:
    explicit TModelClassIdsRegistrar(std::vector<TModelClassIdRow> rows);
    ~TModelClassIdsRegistrar();
    TModelClassIdsRegistrar(const TModelClassIdsRegistrar&) = delete;
    TModelClassIdsRegistrar& operator=(const TModelClassIdsRegistrar&) = delete;

private:
    std::vector<TModelClassIdRow> FRows;
};

namespace uModelClassIds {
// Registers every row of the loaded units that the registry does not hold.
void EnsureModelClassIds();
} // namespace uModelClassIds

} // namespace BaseModel
