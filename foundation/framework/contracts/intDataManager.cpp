#include "foundation/framework/contracts/intDataManager.h"

#include "platform/rtl/TypInfo.h"

namespace BaseRuntime {

const Rtl::TPropertyTable& TDBAnnouncementArticle::PublishedProperties() {
    using Cls = TDBAnnouncementArticle;
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<Cls>()
                                                 .Property("Database", &Cls::Database)
                                                 .Property("DatabaseManager", &Cls::DatabaseManager)
                                                 .Property("Server", &Cls::Server)
                                                 .Build();
    return table;
}

namespace {
// Articles are made by class name.
const Rtl::TClassRegistrar RegisterMgrArticle(TDBMgrArticle::StaticClass());
const Rtl::TClassRegistrar RegisterAnnouncementArticle(TDBAnnouncementArticle::StaticClass());
} // namespace

} // namespace BaseRuntime
