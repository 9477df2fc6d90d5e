// A profile for Firefox started by a test: no first-run pages, updates or network services.
#pragma once

#include <filesystem>
#include <fstream>

namespace quillory::testing {

// Makes the profile in `folder`/firefox and returns its path.
inline std::filesystem::path firefoxProfileIn(const std::filesystem::path& folder) {
    const auto profile = folder / "firefox";
    std::filesystem::create_directories(profile);
    std::ofstream(profile / "user.js") << R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
)";
    return profile;
}

}  // namespace quillory::testing
