// The texts of the profile secrets that need no Secret Service: the read
// failure, the keychain hint, and the account limit, tested before any
// connection is made.
#include "profiles/profile_secrets.hpp"
#include "runtime/command_error.hpp"

#include <glib.h>

#include <gtest/gtest.h>

#include <string>

namespace velmar::profiles {
namespace {

TEST(ProfileSecretTexts, ReadFailuresAndTheKeychainHint) {
  EXPECT_EQ(secret_read_failure_text("boom"), "Lecture du trousseau impossible : boom");
  EXPECT_EQ(secret_read_failure_text("The user name or passphrase you entered is not correct."), kKeychainHint);
  EXPECT_EQ(secret_read_failure_text("OSStatus -25293"), kKeychainHint);
  EXPECT_EQ(secret_read_failure_text("Not Correct"), "Lecture du trousseau impossible : Not Correct");
  EXPECT_EQ(kKeychainHint.size(), 303u);
  EXPECT_EQ(g_utf8_strlen(kKeychainHint.data(), static_cast<gssize>(kKeychainHint.size())), 296);
  const std::string gap(22, ' ');
  EXPECT_NE(kKeychainHint.find("à jour" + gap + "de Velmar"), std::string_view::npos);
  EXPECT_NE(kKeychainHint.find("dans" + gap + "la boîte"), std::string_view::npos);
  EXPECT_NE(kKeychainHint.find("Mac" + gap + "(pas celui"), std::string_view::npos);
  EXPECT_EQ(kKeychainHint.find('\n'), std::string_view::npos);
}

TEST(ProfileSecretTexts, AnAccountBeyondTheLimitFailsToOpen) {
  // The limit counts bytes: 257 "é" are 514 bytes.
  std::string accented;
  for (int count = 0; count < 257; ++count) accented += "é";
  for (const std::string& account : {std::string(514, 'a'), accented}) {
    try {
      read_profile_secret(account);
      ADD_FAILURE() << account.size() << " bytes opened";
    } catch (const CommandError& error) {
      EXPECT_STREQ(error.what(),
                   "Accès au trousseau impossible : Attribute 'user' is longer than platform limit of 513 chars");
    }
  }
}

}  // namespace
}  // namespace velmar::profiles
