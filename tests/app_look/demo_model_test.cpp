// The view harness's real model: the sample history is there for views to read, and a view
// built from it renders in the look.
#include "app/look/app_icon.h"
#include "app/look/card.h"
#include "app/look/formats.h"
#include "app/look/label.h"
#include "app/look/surfaces.h"
#include "core/store/image_vault.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace quillory {
namespace {

// Inherits the view harness's set-up.
class DemoModelTest : public testing::ViewTest {};

// A thumbnail-sized picture of a stored screenshot, read as the views read pictures.
class Picture : public QWidget {
public:
    // The fixed 128x80 size is the box the image is fitted into.
    explicit Picture(QImage image) : image_(std::move(image)) { setFixedSize(128, 80); }

protected:
    // Letterboxes the image. For example, a 1280x720 image scales to 128x72 and is drawn at (0,4),
    // leaving raised-colour bars above and below.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Palette::raised());
        const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
    }

private:
    QImage image_;
};

TEST_F(DemoModelTest, TheSampleHistoryIsThereForViews) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    // The demo model has a store but is expected to have no vault and no error message.
    ASSERT_TRUE(model.isDemo());
    ASSERT_TRUE(model.store());
    EXPECT_FALSE(model.vault());
    EXPECT_FALSE(model.errorMessage());
    const std::vector<Memory> memories = model.store()->fetch("", std::nullopt, std::nullopt, 100, false);
    // The sample history is expected to hold exactly 16 memories.
    ASSERT_EQ(memories.size(), 16u);

    // The newest few, as cards of a picture, an icon, the application and the time.
    QVBoxLayout* column = nullptr;
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    column = new QVBoxLayout(page.get());
    column->setContentsMargins(20, 20, 20, 20);
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    // Lays out the first six memories in a three-column grid: row i/3, column i%3, so i=4 lands at
    // row 1, column 1.
    for (std::size_t i = 0; i < 6; ++i) {
        const Memory& memory = memories[i];
        // Reads the stored picture through ImageVault, passing the model's vault, which this test
        // expects to be empty.
        const auto bytes = ImageVault::picture(model.store()->images() / memory.filename, model.vault());
        ASSERT_TRUE(bytes);
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes->data(), static_cast<int>(bytes->size())));

        auto* cardContent = new QWidget;
        auto* inner = new QVBoxLayout(cardContent);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->setSpacing(6);
        inner->addWidget(new Picture(image));
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* icon = new AppIcon(QString::fromStdString(memory.bundleID), QString::fromStdString(memory.appName));
        icon->setFixedSize(14, 14);
        line->addWidget(icon);
        line->addWidget(new Label(QString::fromStdString(memory.appName), 12, QFont::Medium));
        line->addStretch(1);
        line->addWidget(new Label(Formats::time(memory.timestamp), 10, QFont::Normal, Palette::secondary));
        inner->addLayout(line);
        // The card is applied once its content and layout exist.
        card(cardContent, 10, Palette::controlBackground);
        grid->addWidget(cardContent, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    column->addLayout(grid);
    // The snapshot helper's result for this page is expected to hold two entries.
    EXPECT_EQ(testing::snapshot(page.get(), QStringLiteral("sample_history")).size(), 2);
}

}  // namespace
}  // namespace quillory
