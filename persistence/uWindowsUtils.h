#pragma once
// The operating-system account the program runs as: its login name, account id, host, full name and comment,
// and the list of the machine's people accounts. Failures carry the system's error text.

#include "platform/rtl/Exceptions.h"

#include <string>

namespace Rtl {
class TStrings;
}

namespace BaseStore {

TN_DECLARE_EXCEPTION(ENetUserInfo, Rtl::Exception);

namespace uWindowsUtils {

// The account id prefix: the text form of an account id is this followed by the numeric user id.
inline constexpr const char* AccountIdPrefix = "S-1-22-1-";

// The effective account: id ("S-1-22-1-<uid>"), login name and domain (the host name). False when the account
// database has no entry for the effective user.
bool GetCurrentUserInfo(std::string& aSID, std::string& aUserName, std::string& aDomain);
// The full name (first field of the account's comment) and the rest of the comment. Nothing happens for a blank
// user name; ENetUserInfo with the system's text when there is no such account. The server name is not used
// (accounts are the machine's).
void GetUserFullNameAndComment(std::string& aFullName, std::string& aComment, const std::string& aUserName,
                               const std::string& aServerName);
// Appends the login names of the people accounts (user id 1000 or more with a login shell).
void GetUserList(Rtl::TStrings* aList, const std::string& aServerName);
// The system's text for an error number (empty for none).
std::string ErrorText(int errorNo);

} // namespace uWindowsUtils
} // namespace BaseStore
