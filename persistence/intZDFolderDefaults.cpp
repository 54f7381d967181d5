// The operations of the persistence and folder interfaces that only the persistence manager's and the folder
// system's own classes answer: any other object (the doubles of tests) refuses them.

#include "persistence/intZDFolders.h"

#include "foundation/framework/security/intQAAS.h"

using namespace BaseRuntime;

namespace BaseStore {

namespace {
// The definitions below are one-line default bodies that call this helper, so an object overrides
// the operations it supports and raises an exception on the rest. Nothing is read or changed on
// the way: the arguments go unused, so a null pointer or an unknown id gives the same exception as
// a good one. E occurs only in the body, so it can't be deduced and each call names it.
// [[noreturn]] tells the compiler that the bodies with a result type need no return statement; if
// this function ever came back, they would run off their end, which is undefined behaviour.
template <class E>
[[noreturn]] void NotOffered(const char* operation, std::int32_t errorNo) {
    // The operation name fills the %s: "IFolder.GetEntry" with 1900 gives "IFolder.GetEntry is not
    // offered by this object." under number 1900, at warning severity. The name is converted to
    // std::string for the argument list.
    throw E(NelkoFmt, "%s is not offered by this object.", {std::string(operation)}, errorNo, NelkoES_Warning);
}
} // namespace

// The operations of IPersistenceMgr and IPersistenceMgrImpl raise EPersistenceMgr with 1800, while
// those of the folder interfaces further down raise EFolderSystem with 1900. Keep class and number
// paired, since a handler may select on either. The operation text is typed by hand and the
// compiler doesn't check it against the method, so a rename has to change both.
void IPersistenceMgr::ClearPersistent(Rtl::IInterface* obj) { NotOffered<EPersistenceMgr>("IPersistenceMgr.ClearPersistent", 1800); }
std::int32_t IPersistenceMgr::GetFolderEntryCount(const std::string& folderId) { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetFolderEntryCount", 1800); }
// A state query raises too instead of answering false, so code that polls it has to expect an
// exception from an object without an override.
bool IPersistenceMgr::GetIsQueryBusy() { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetIsQueryBusy", 1800); }
Rtl::Intf<BaseRuntime::IQALoginContext> IPersistenceMgr::GetLoginContext() { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetLoginContext", 1800); }
std::string IPersistenceMgr::GetLoginContextName() { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetLoginContextName", 1800); }
Rtl::Intf<Rtl::IInterface> IPersistenceMgr::LoadObject(const std::string& id, std::int64_t revision) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LoadObject", 1800); }
// The refusal is an exception and not an empty array, so an empty result can come only from an
// override. This body does not fall back on LoadObject for the single ids either, so overriding
// LoadObject alone leaves LoadObjects refusing.
TInterfaceDynArray IPersistenceMgr::LoadObjects(const TObjectIdArray& ids) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LoadObjects", 1800); }
Rtl::Intf<IFolderEntry> IPersistenceMgr::LoadFolderEntry(const std::string& id) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LoadFolderEntry", 1800); }
// Override this together with UnlockFolder. If only the locking half were answered, a caller would
// get its lock and then meet the exception when giving it back.
void IPersistenceMgr::LockFolder(IFolder* folder, TLockMode mode) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LockFolder", 1800); }
Rtl::Intf<IFolderEntry> IPersistenceMgr::LoadObjectsFolderEntry(const std::string& objectId) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LoadObjectsFolderEntry", 1800); }
bool IPersistenceMgr::LoginContextSame(BaseRuntime::IQALoginContext* context) { NotOffered<EPersistenceMgr>("IPersistenceMgr.LoginContextSame", 1800); }
void IPersistenceMgr::ManageObject(Rtl::IInterface* obj) { NotOffered<EPersistenceMgr>("IPersistenceMgr.ManageObject", 1800); }
// The exception leaves before name is written, so the caller's string keeps the value it had
// before the call.
bool IPersistenceMgr::FindNameOfObject(const std::string& id, std::string& name) { NotOffered<EPersistenceMgr>("IPersistenceMgr.FindNameOfObject", 1800); }
bool IPersistenceMgr::NameOK(const std::string& name, const std::string& className) { NotOffered<EPersistenceMgr>("IPersistenceMgr.NameOK", 1800); }
// Raising keeps "this object can't tell" apart from "there is no such object". A default of false
// would let a caller take an existing object for a missing one.
bool IPersistenceMgr::ObjectExists(const std::string& id) { NotOffered<EPersistenceMgr>("IPersistenceMgr.ObjectExists", 1800); }
Rtl::Intf<IBasePersistenceCapable> IPersistenceMgr::ReloadObject(Rtl::IInterface* obj) { NotOffered<EPersistenceMgr>("IPersistenceMgr.ReloadObject", 1800); }
Rtl::Intf<IFolder> IPersistenceMgr::ReloadFolder(IFolder* folder) { NotOffered<EPersistenceMgr>("IPersistenceMgr.ReloadFolder", 1800); }
void IPersistenceMgr::SaveObject(Rtl::IInterface* obj, const std::string& changeLog, bool askForChangeLog) { NotOffered<EPersistenceMgr>("IPersistenceMgr.SaveObject", 1800); }
// The lengths of objects and changeLogs are not compared before the refusal, so lists that don't
// match raise the same exception as lists that do. The objects are not handed to SaveObject one by
// one.
void IPersistenceMgr::SaveObjects(const TInterfaceDynArray& objects, const std::vector<std::string>& changeLogs) { NotOffered<EPersistenceMgr>("IPersistenceMgr.SaveObjects", 1800); }
void IPersistenceMgr::UnlockFolder(IFolder* folder) { NotOffered<EPersistenceMgr>("IPersistenceMgr.UnlockFolder", 1800); }
Rtl::Intf<IFolderSystem> IPersistenceMgr::GetFolderSystem() { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetFolderSystem", 1800); }
std::string IPersistenceMgr::GetName() { NotOffered<EPersistenceMgr>("IPersistenceMgr.GetName", 1800); }
// From here the text begins with IPersistenceMgrImpl, although class and number stay the same. The
// prefix is what tells a reader of the message which of the two interfaces was asked.
void IPersistenceMgrImpl::ConnectToDatabase(const std::string& serviceName, const std::string& serverName, const std::string& location) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.ConnectToDatabase", 1800); }
void IPersistenceMgrImpl::CreateDefaultItems() { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.CreateDefaultItems", 1800); }
// IFolderImpl declares a DeleteEntry with the same parameter types, and IFolder one without the
// flag. Their refusals differ in the interface prefix and, for the folder ones, in exception class
// and number, so the message shows which level was called.
void IPersistenceMgrImpl::DeleteEntry(IFolderEntry* entry, bool deleteTarget) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.DeleteEntry", 1800); }
void IPersistenceMgrImpl::EnsureDatabaseExists(const std::string& serverName) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.EnsureDatabaseExists", 1800); }
bool IPersistenceMgrImpl::FolderEntryExists(const std::string& id) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.FolderEntryExists", 1800); }
Rtl::Intf<IDatabase> IPersistenceMgrImpl::GetDatabase() { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.GetDatabase", 1800); }
// Code that saves the setting, changes it and puts it back fails on this first read, before
// anything has been changed. An override of the getter without the setter loses that order and
// fails halfway.
bool IPersistenceMgrImpl::GetSuppressFullLogin() { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.GetSuppressFullLogin", 1800); }
void IPersistenceMgrImpl::Loaded() { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.Loaded", 1800); }
Rtl::Intf<Rtl::IInterface> IPersistenceMgrImpl::LoadIndependentObject(const std::string& id, std::int64_t revision) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.LoadIndependentObject", 1800); }
TLockModeSet IPersistenceMgrImpl::LockState(const std::string& id) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.LockState", 1800); }
void IPersistenceMgrImpl::LockFolderEntry(IFolderEntry* entry, TLockMode mode) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.LockFolderEntry", 1800); }
// Registration is refused aloud and not ignored, so an observer can't wait for notifications from
// an object that never took it on. Override this and UnregisterObserver as a pair.
void IPersistenceMgrImpl::RegisterObserver(IPersistenceMgrObserver* observer) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.RegisterObserver", 1800); }
void IPersistenceMgrImpl::SaveIndependentObject(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.SaveIndependentObject", 1800); }
void IPersistenceMgrImpl::SaveObjectWithoutEntry(IPersistenceCapable* obj, const std::string& changeLog, bool askForChangeLog) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.SaveObjectWithoutEntry", 1800); }
void IPersistenceMgrImpl::SaveFolderEntry(IFolderEntry* entry) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.SaveFolderEntry", 1800); }
void IPersistenceMgrImpl::SaveFolder(IFolder* folder) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.SaveFolder", 1800); }
void IPersistenceMgrImpl::SetSuppressFullLogin(bool value) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.SetSuppressFullLogin", 1800); }
// Take care with cleanup code: a destructor is noexcept by default, so if this exception escapes
// one, the program ends through std::terminate. The same holds for UnregisterObserver and the
// unlocking operations.
void IPersistenceMgrImpl::Unload() { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.Unload", 1800); }
void IPersistenceMgrImpl::UnlockFolderEntry(IFolderEntry* entry) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.UnlockFolderEntry", 1800); }
void IPersistenceMgrImpl::UnregisterObserver(IPersistenceMgrObserver* observer) { NotOffered<EPersistenceMgr>("IPersistenceMgrImpl.UnregisterObserver", 1800); }
// The folder interfaces start here, with EFolderSystem and 1900. ISubFolderEntry inherits these
// IFolderEntry defaults, so a sub-folder entry that lacks GetAttributes reports
// "IFolderEntry.GetAttributes": the prefix names the interface that declares the operation, not
// the one the caller holds.
TEntryAttributes IFolderEntry::GetAttributes() { NotOffered<EFolderSystem>("IFolderEntry.GetAttributes", 1900); }
double IFolderEntry::GetCreated() { NotOffered<EFolderSystem>("IFolderEntry.GetCreated", 1900); }
TFolderEntryType IFolderEntry::GetEntryType() { NotOffered<EFolderSystem>("IFolderEntry.GetEntryType", 1900); }
bool IFolderEntry::GetIsTargetLoaded() { NotOffered<EFolderSystem>("IFolderEntry.GetIsTargetLoaded", 1900); }
double IFolderEntry::GetLastModified() { NotOffered<EFolderSystem>("IFolderEntry.GetLastModified", 1900); }
// A null reference would read as "no parent", so the default raises and leaves that answer to an
// override.
Rtl::Intf<IFolder> IFolderEntry::GetParentFolder() { NotOffered<EFolderSystem>("IFolderEntry.GetParentFolder", 1900); }
Rtl::Intf<IFSCapable> IFolderEntry::GetTargetObject() { NotOffered<EFolderSystem>("IFolderEntry.GetTargetObject", 1900); }
void IFolderEntry::Hide() { NotOffered<EFolderSystem>("IFolderEntry.Hide", 1900); }
std::int32_t IFolderEntry::PredictChildEntryCount() { NotOffered<EFolderSystem>("IFolderEntry.PredictChildEntryCount", 1900); }
bool IFolderEntry::GetRightsAreGranted() { NotOffered<EFolderSystem>("IFolderEntry.GetRightsAreGranted", 1900); }
void IFolderEntry::SetRightsAreGranted(bool value) { NotOffered<EFolderSystem>("IFolderEntry.SetRightsAreGranted", 1900); }
std::string IFolderEntry::GetEntryTargetId() { NotOffered<EFolderSystem>("IFolderEntry.GetEntryTargetId", 1900); }
std::string IFolderEntry::GetEntryParentId() { NotOffered<EFolderSystem>("IFolderEntry.GetEntryParentId", 1900); }
std::string IObjectEntry::GetObjUID() { NotOffered<EFolderSystem>("IObjectEntry.GetObjUID", 1900); }
Rtl::Intf<IFSCapable> IObjectEntryImpl::GetObj() { NotOffered<EFolderSystem>("IObjectEntryImpl.GetObj", 1900); }
void IObjectEntryImpl::SetSummary(const std::string& value) { NotOffered<EFolderSystem>("IObjectEntryImpl.SetSummary", 1900); }
// The four creating operations have defaults, but GetOnCreateObject is pure virtual and must be
// supplied by each concrete factory. CreateObject does not fall back on the creator that
// GetOnCreateObject returns, although both go from a class name to an object.
Rtl::Intf<IFolder> IFolderFactory::CreateFolder() { NotOffered<EFolderSystem>("IFolderFactory.CreateFolder", 1900); }
Rtl::Intf<IFolderEntry> IFolderFactory::CreateObjectEntry() { NotOffered<EFolderSystem>("IFolderFactory.CreateObjectEntry", 1900); }
Rtl::Intf<IFolderEntry> IFolderFactory::CreateSubFolderEntry() { NotOffered<EFolderSystem>("IFolderFactory.CreateSubFolderEntry", 1900); }
Rtl::Intf<Rtl::IInterface> IFolderFactory::CreateObject(const std::string& aClassName) { NotOffered<EFolderSystem>("IFolderFactory.CreateObject", 1900); }
// The ids and the persistent flag of this interface are pure virtual, while these five operations
// are optional. An implementation can therefore compile with its ids in place and still raise once
// Clear or one of these setters is called.
void IFolderEntryImpl::Clear() { NotOffered<EFolderSystem>("IFolderEntryImpl.Clear", 1900); }
void IFolderEntryImpl::SetAttributes(TEntryAttributes value) { NotOffered<EFolderSystem>("IFolderEntryImpl.SetAttributes", 1900); }
void IFolderEntryImpl::SetCreated(double value) { NotOffered<EFolderSystem>("IFolderEntryImpl.SetCreated", 1900); }
void IFolderEntryImpl::SetLastModified(double value) { NotOffered<EFolderSystem>("IFolderEntryImpl.SetLastModified", 1900); }
void IFolderEntryImpl::SetParentFolder(IFolder* folder) { NotOffered<EFolderSystem>("IFolderEntryImpl.SetParentFolder", 1900); }
// IFolderImpl has an AddEntry too, but that one takes a ready IFolderEntry and no note. The
// parameter lists differ, so a class that implements both interfaces needs two overrides.
Rtl::Intf<IFolderEntry> IFolder::AddEntry(Rtl::IInterface* aObject, const std::string& aChangeNote) { NotOffered<EFolderSystem>("IFolder.AddEntry", 1900); }
// Both AddSubFolder overloads report the same text, so the message doesn't tell which was called.
// Overriding this one does not cover the one with categories, which goes on refusing.
Rtl::Intf<IFolder> IFolder::AddSubFolder(const std::string& aName, bool aIsSystemFolder, const std::string& aOwnerId) { NotOffered<EFolderSystem>("IFolder.AddSubFolder", 1900); }
Rtl::Intf<IFolder> IFolder::AddSubFolder(const std::string& aName, const std::vector<std::string>& aCategories, bool aIsSystemFolder, const std::string& aOwnerId) { NotOffered<EFolderSystem>("IFolder.AddSubFolder", 1900); }
bool IFolder::CanContain(const std::string& aCategory) { NotOffered<EFolderSystem>("IFolder.CanContain", 1900); }
Rtl::Intf<IFolderEntry> IFolder::CopyEntry(IFolderEntry* aEntry, IFolder* aNewFolder, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolder.CopyEntry", 1900); }
Rtl::Intf<IFSCapable> IFolder::CopyObject(Rtl::IInterface* aObject, IFolder* aNewFolder, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolder.CopyObject", 1900); }
Rtl::Intf<IFolder> IFolder::CopySubFolder(IFolder* aSubFolder, IFolder* aNewFolder, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolder.CopySubFolder", 1900); }
std::string IFolder::CreateUniqueEntryName(const std::string& aBaseName, const std::string& aObjClass) { NotOffered<EFolderSystem>("IFolder.CreateUniqueEntryName", 1900); }
void IFolder::DeleteEntry(IFolderEntry* aEntry) { NotOffered<EFolderSystem>("IFolder.DeleteEntry", 1900); }
void IFolder::DeleteObject(Rtl::IInterface* aObject) { NotOffered<EFolderSystem>("IFolder.DeleteObject", 1900); }
// The three DeleteSubFolder overloads are independent: an override that takes the folder is not
// reached from the calls by entry or by name. They share one message text. A literal nullptr as
// first argument doesn't compile, because it fits both pointer overloads equally well.
void IFolder::DeleteSubFolder(IFolder* aFolder, bool aRecursive) { NotOffered<EFolderSystem>("IFolder.DeleteSubFolder", 1900); }
void IFolder::DeleteSubFolder(ISubFolderEntry* aEntry, bool aRecursive) { NotOffered<EFolderSystem>("IFolder.DeleteSubFolder", 1900); }
void IFolder::DeleteSubFolder(const std::string& aName, bool aRecursive) { NotOffered<EFolderSystem>("IFolder.DeleteSubFolder", 1900); }
void IFolder::ExcludeCategories(const std::vector<std::string>& aCategories) { NotOffered<EFolderSystem>("IFolder.ExcludeCategories", 1900); }
Rtl::Intf<IFolderEntry> IFolder::FindEntryByObjUID(const std::string& aUID, bool aLoad) { NotOffered<EFolderSystem>("IFolder.FindEntryByObjUID", 1900); }
Rtl::Intf<IFolderEntry> IFolder::FindEntryByPath(const std::string& aPath, const std::string& aDelimiter) { NotOffered<EFolderSystem>("IFolder.FindEntryByPath", 1900); }
Rtl::Intf<IFolder> IFolder::ForceFolder(const std::string& aPath, const std::string& aDelimiter, const std::string& aOwnerId) { NotOffered<EFolderSystem>("IFolder.ForceFolder", 1900); }
// The category operations don't build on each other. An override of GetCategories leaves
// GetCategoriesAsString refusing, and the same goes for the setters, where SetCategories and
// SetCategoriesAsStrArray take the same type but are separate operations.
std::vector<std::string> IFolder::GetCategories() { NotOffered<EFolderSystem>("IFolder.GetCategories", 1900); }
std::string IFolder::GetCategoriesAsString() { NotOffered<EFolderSystem>("IFolder.GetCategoriesAsString", 1900); }
Rtl::Intf<IFolderEntry> IFolder::GetEntries(std::int32_t index) { NotOffered<EFolderSystem>("IFolder.GetEntries", 1900); }
Rtl::Intf<ISubFolderEntry> IFolder::GetEntry() { NotOffered<EFolderSystem>("IFolder.GetEntry", 1900); }
Rtl::Intf<IFolderEntry> IFolder::GetEntryByName(const std::string& aName) { NotOffered<EFolderSystem>("IFolder.GetEntryByName", 1900); }
Rtl::Intf<IFolderEntry> IFolder::GetEntryByObjectId(const std::string& aId) { NotOffered<EFolderSystem>("IFolder.GetEntryByObjectId", 1900); }
Rtl::Intf<IFolderEntry> IFolder::GetEntryByTargetUID(const std::string& aUID) { NotOffered<EFolderSystem>("IFolder.GetEntryByTargetUID", 1900); }
// The count is not worked out as GetObjectCount plus GetSubFolderCount, so each of the three needs
// its own override. A loop that asks for the count first fails here and never gets to GetEntries.
std::int32_t IFolder::GetEntryCount() { NotOffered<EFolderSystem>("IFolder.GetEntryCount", 1900); }
Rtl::Intf<ISubFolderEntry> IFolder::GetFolderEntryByName(const std::string& aName) { NotOffered<EFolderSystem>("IFolder.GetFolderEntryByName", 1900); }
bool IFolder::GetIsSystemFolder() { NotOffered<EFolderSystem>("IFolder.GetIsSystemFolder", 1900); }
bool IFolder::GetIsUserDefaultFolder() { NotOffered<EFolderSystem>("IFolder.GetIsUserDefaultFolder", 1900); }
TLockStateSet IFolder::GetLockState() { NotOffered<EFolderSystem>("IFolder.GetLockState", 1900); }
std::int32_t IFolder::GetObjectCount() { NotOffered<EFolderSystem>("IFolder.GetObjectCount", 1900); }
std::int32_t IFolder::GetSubFolderCount() { NotOffered<EFolderSystem>("IFolder.GetSubFolderCount", 1900); }
Rtl::Intf<IObjectEntryList> IFolder::GetObjectEntries() { NotOffered<EFolderSystem>("IFolder.GetObjectEntries", 1900); }
Rtl::Intf<ISubFolderEntryList> IFolder::GetSubFolderEntries() { NotOffered<EFolderSystem>("IFolder.GetSubFolderEntries", 1900); }
Rtl::Intf<IObjectEntry> IFolder::GetObjectEntryByName(const std::string& aName) { NotOffered<EFolderSystem>("IFolder.GetObjectEntryByName", 1900); }
// Reading the handler raises instead of giving an empty event, so code that keeps the old handler
// before setting its own stops before SetOnChange.
TFolderChangeEvent IFolder::GetOnChange() { NotOffered<EFolderSystem>("IFolder.GetOnChange", 1900); }
void IFolder::SetOnChange(const TFolderChangeEvent& value) { NotOffered<EFolderSystem>("IFolder.SetOnChange", 1900); }
void IFolder::IncludeCategories(const std::vector<std::string>& aCategories) { NotOffered<EFolderSystem>("IFolder.IncludeCategories", 1900); }
std::int32_t IFolder::IndexOfTargetId(const std::string& aId) { NotOffered<EFolderSystem>("IFolder.IndexOfTargetId", 1900); }
void IFolder::MoveObject(Rtl::IInterface* aObject, IFolder* aNewFolder) { NotOffered<EFolderSystem>("IFolder.MoveObject", 1900); }
void IFolder::MoveEntry(IFolderEntry* aEntry, IFolder* aNewFolder) { NotOffered<EFolderSystem>("IFolder.MoveEntry", 1900); }
void IFolder::MoveSubFolder(IFolder* aFolder, IFolder* aNewFolder) { NotOffered<EFolderSystem>("IFolder.MoveSubFolder", 1900); }
void IFolder::RenameEntry(IFolderEntry* aEntry, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolder.RenameEntry", 1900); }
void IFolder::SetCategories(const std::vector<std::string>& aArray) { NotOffered<EFolderSystem>("IFolder.SetCategories", 1900); }
void IFolder::SetCategoriesAsStrArray(const std::vector<std::string>& aValues) { NotOffered<EFolderSystem>("IFolder.SetCategoriesAsStrArray", 1900); }
void IFolder::SetCategoriesAsString(const std::string& aText) { NotOffered<EFolderSystem>("IFolder.SetCategoriesAsString", 1900); }
// IFolderImpl declares a setter with this same name and parameter type. In a class that derives
// from both interfaces, one function overrides both, so the two can't behave differently there
// without an extra layer.
void IFolder::SetIsUserDefaultFolder(bool aValue) { NotOffered<EFolderSystem>("IFolder.SetIsUserDefaultFolder", 1900); }
// aContinue is left as the caller set it. It can't be used to detect the refusal, which shows only
// as the exception.
void IFolder::VisitItems(IFolderVisitor* aVisitor, bool aRecursive, bool& aContinue) { NotOffered<EFolderSystem>("IFolder.VisitItems", 1900); }
Rtl::Intf<IFolderEntry> IFolderImpl::AddEntry(IFolderEntry* aEntry) { NotOffered<EFolderSystem>("IFolderImpl.AddEntry", 1900); }
void IFolderImpl::ClearEntries() { NotOffered<EFolderSystem>("IFolderImpl.ClearEntries", 1900); }
void IFolderImpl::DeleteEntry(IFolderEntry* aEntry, bool aDeleteTarget) { NotOffered<EFolderSystem>("IFolderImpl.DeleteEntry", 1900); }
// The notifications from EntryWasDeleted to RenamingObject raise as well and are not empty hooks.
// An implementation that has no use for one must still override it with an empty body if it can be
// called.
void IFolderImpl::EntryWasDeleted(IFolderEntry* aEntry) { NotOffered<EFolderSystem>("IFolderImpl.EntryWasDeleted", 1900); }
void IFolderImpl::EntryWasMoved(IFolderEntry* aEntry, IFolder* aNewFolder) { NotOffered<EFolderSystem>("IFolderImpl.EntryWasMoved", 1900); }
void IFolderImpl::EntryWasRenamed(IFolderEntry* aEntry, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolderImpl.EntryWasRenamed", 1900); }
void IFolderImpl::MovedInEntry(IFolderEntry* aEntry) { NotOffered<EFolderSystem>("IFolderImpl.MovedInEntry", 1900); }
void IFolderImpl::RenamingObject(IFolderEntry* aEntry, const std::string& aNewName) { NotOffered<EFolderSystem>("IFolderImpl.RenamingObject", 1900); }
void IFolderImpl::SetEntry(ISubFolderEntry* aEntry) { NotOffered<EFolderSystem>("IFolderImpl.SetEntry", 1900); }
void IFolderImpl::SetIsPersistent(bool value) { NotOffered<EFolderSystem>("IFolderImpl.SetIsPersistent", 1900); }
void IFolderImpl::SetIsSystemFolder(bool value) { NotOffered<EFolderSystem>("IFolderImpl.SetIsSystemFolder", 1900); }
void IFolderImpl::SetIsUserDefaultFolder(bool value) { NotOffered<EFolderSystem>("IFolderImpl.SetIsUserDefaultFolder", 1900); }
void IFolderImpl::SetFolderObjectId(const std::string& value) { NotOffered<EFolderSystem>("IFolderImpl.SetFolderObjectId", 1900); }
// GetIsSystemFolder is pure virtual in ISubFolderEntry, so an entry can answer that question while
// its folder is still refused here. A null result, if there is one, comes from an override.
Rtl::Intf<IFolder> ISubFolderEntry::GetFolder() { NotOffered<EFolderSystem>("ISubFolderEntry.GetFolder", 1900); }
TLoadFolderEvent ISubFolderEntry::GetOnFolderLoaded() { NotOffered<EFolderSystem>("ISubFolderEntry.GetOnFolderLoaded", 1900); }
// Refusing the handler keeps a caller from relying on a load event that this object would never
// raise. Override it with GetOnFolderLoaded, since neither default stores anything.
void ISubFolderEntry::SetOnFolderLoaded(const TLoadFolderEvent& value) { NotOffered<EFolderSystem>("ISubFolderEntry.SetOnFolderLoaded", 1900); }

} // namespace BaseStore
