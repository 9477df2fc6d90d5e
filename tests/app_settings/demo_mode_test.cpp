// A demo run stores nothing: every control of the settings window goes through the model,
// which keeps the owner's settings as they were.
#include "app/look/switch.h"
#include "app/model/app_model.h"
#include "app/settings/excluded_app_row.h"
#include "app/settings/preferences_view.h"
#include "app/settings/privacy_section.h"
#include "app/settings/setting_slider.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"

#include <QComboBox>

namespace quillory {
namespace {

class DemoModeTest : public testing::ViewTest {};

TEST_F(DemoModeTest, NothingTheOwnerChangesIsWritten) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    PreferencesView view(model);
    view.show();
    const int writes = demo.settings->changes;

    int clicked = 0;
    for (Switch* each : view.findChildren<Switch*>()) {
        if (!each->isEnabled()) continue;
        each->click();
        ++clicked;
    }
    EXPECT_EQ(clicked, 2);  // the app switch and saving on change; the others are fixed
    for (SettingSlider* slider : view.findChildren<SettingSlider*>()) testing::moveSlider(slider, slider->minimum());
    for (QComboBox* picker : view.findChildren<QComboBox*>()) Q_EMIT picker->activated(0);
    auto* privacy = static_cast<PrivacySection*>(view.sectionView(PreferencesView::Section::privacy));
    ASSERT_FALSE(privacy->excludedRows().empty());
    privacy->excludedRows().front()->removeButton()->click();
    demo.settle();

    // The model took the changes for this run...
    EXPECT_EQ(model.interval(), 1);
    EXPECT_EQ(model.retentionDays(), 1);
    EXPECT_EQ(model.excludedBundles().size(), AppModel::defaultExcludedBundles().size() - 1);
    // ...and wrote none of them, nor touched the login item.
    EXPECT_EQ(demo.settings->changes, writes);
    EXPECT_EQ(demo.loginItems->registrations + demo.loginItems->unregistrations, 0);
}

}  // namespace
}  // namespace quillory
