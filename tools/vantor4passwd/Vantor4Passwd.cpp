// Vantor4Passwd: prints the stored form of a password for the accounts of the object server's configuration.
// The password is read from standard input (one line; without echo when that is a terminal), never from the
// command line, where other users of the machine could see it.
//
//   Vantor4Passwd [--iterations N]  <  password
//
// Output: one line "pbkdf2-sha256$N$SALT$HASH" for the <password> element of an <account>.
//
//   Vantor4Passwd --store-account PROGRAM LOCATION USER  <  password
//
// Stores the account a client program uses for the server at LOCATION in that program's settings of this user
// (a file only the user may read), where the persistence layer's database adapter reads it. Nothing is printed.

#include "objectserver/server/haldAccounts.h"
#include "platform/settings/SettingsStore.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

int Usage(const char* message) {
    std::cerr << "Vantor4Passwd: " << message << "\n"
              << "usage: Vantor4Passwd [--iterations N]   (the password is read from standard input)\n"
              << "       Vantor4Passwd --store-account PROGRAM LOCATION USER   (likewise)\n";
    return 2;
}

// One line from standard input without its line end; echo off while a terminal types it.
bool ReadPassword(std::string& password) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        std::cerr << "Password: " << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool got = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::cerr << "\n";
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return got;
}

} // namespace

int main(int argc, char** argv) {
    int iterations = Vantor4::ThaldAccounts::DefaultIterations;
    std::string program, location, user;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            const std::string text = argv[++i];
            if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
                return Usage("the iteration count must be a positive whole number.");
            iterations = std::stoi(text);
            if (iterations < 1 || iterations > Vantor4::ThaldAccounts::MaxIterations)
                return Usage("the iteration count is out of range.");
        } else if (std::strcmp(argv[i], "--store-account") == 0 && i + 3 < argc) {
            program = argv[++i];
            location = argv[++i];
            user = argv[++i];
            if (program.empty() || location.empty() || user.empty())
                return Usage("program, location and user must not be empty.");
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage("prints the stored form of a password.");
            return 0;
        } else {
            return Usage("unknown argument.");
        }
    }
    std::string password;
    if (!ReadPassword(password) || password.empty()) {
        std::cerr << "Vantor4Passwd: no password was given.\n";
        return 1;
    }
    if (!program.empty()) {
        try {
            // The key the database adapter reads (one key name per location; a backslash would open another).
            for (char& c : location)
                if (c == '\\') c = '/';
            Settings::SetProgramName(program);
            Settings::TSettingsStore store(Settings::TRootKey::CurrentUser);
            if (!store.OpenKey("\\Software\\Thermion7\\Vantor4\\Accounts\\" + location, true))
                throw std::runtime_error("cannot open the account's settings key.");
            store.WriteString("UserName", user);
            store.WriteString("Password", password);
        } catch (const std::exception& e) {
            std::fill(password.begin(), password.end(), '\0');
            std::cerr << "Vantor4Passwd: " << e.what() << "\n";
            return 1;
        }
        std::fill(password.begin(), password.end(), '\0');
        return 0;
    }
    try {
        std::cout << Vantor4::ThaldAccounts::HashPassword(password, iterations) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "Vantor4Passwd: " << e.what() << "\n";
        return 1;
    }
    std::fill(password.begin(), password.end(), '\0');
    return 0;
}
