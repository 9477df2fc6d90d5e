/*
 * A window-modal dialog whose content tracks the model's selection. follow compares the id it
 * would show with the one shown and, when they differ, swaps in either a ScreenshotZoomView or a
 * fallback panel. It runs once at construction and again each time the caller invokes it.
 * Finishing the dialog by any route clears the model's showsEnlarged flag.
 */
#include "app/views/pictures/enlarged_sheet.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/pictures/screenshot_zoom_view.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

EnlargedSheet::EnlargedSheet(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model), layout_(new QVBoxLayout(this)) {
    setWindowModality(Qt::WindowModal);
    setModal(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    // QDialog::finished fires on accept and reject alike, so Done, Escape and closing the window
    // all clear the flag.
    connect(this, &QDialog::finished, &model_, [this] { model_.setShowsEnlarged(false); });
    follow();
}

void EnlargedSheet::follow() {
    const auto memory = model_.selected();
    const auto url = model_.imageURL();
    std::optional<std::string> id;
    // An id exists only when there is both a selection and an image URL; a selection without a URL
    // is treated like no selection and gets the fallback.
    if (memory && url) id = memory->id;
    // hasContent_ makes the first call always build something; after that, an unchanged id,
    // including no id twice, keeps the current content.
    if (hasContent_ && id == shownID_) return;
    // Not listed any more is not removed: a list read for other filters, or a reading that
    // failed, leaves the screenshot in the library, and the sheet keeps showing it.
    if (!memory && shown_ && !model_.wasRemoved(*shown_)) return;
    hasContent_ = true;
    shownID_ = id;
    // The memory itself is kept so that a later call without a selection can ask the model whether
    // that screenshot was removed.
    shown_ = id ? memory : std::nullopt;
    if (content_) {
        content_->hide();
        layout_->removeWidget(content_);
        // The old content leaves the layout at once, but the event loop destroys it later rather
        // than during this call.
        content_->deleteLater();
    }
    if (id) {
        content_ = new ScreenshotZoomView(*memory, *url, model_.vault(), this);
        setWindowTitle(QString::fromStdString(memory->appName));
    } else {
        content_ = fallback();
        setWindowTitle(tr("Screenshot unavailable"));
    }
    layout_->addWidget(content_);
    content_->show();
}

QWidget* EnlargedSheet::fallback() {
    // A centred column between two stretches: a 40-pixel photo symbol, a title and a wrapped
    // explanation 6 apart, and a default Done button that takes focus so Return accepts the
    // dialog.
    auto* panel = new QWidget(this);
    panel->setMinimumSize(360, 220);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    auto* symbol = new SymbolView(QStringLiteral("photo"), Palette::secondary, panel);
    symbol->setSide(40);
    symbol->setFixedSize(40, 40);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new Label(tr("Screenshot unavailable"), 17, QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    auto* description =
        new Label(tr("It was removed from Quillory while it was open."), 13, QFont::Normal, Palette::secondary);
    description->setAlignment(Qt::AlignHCenter);
    description->setWrapping(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(title);
    texts->addWidget(description);
    column->addLayout(texts);
    auto* done = new QPushButton(tr("Done"), panel);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignHCenter);
    column->addStretch(1);
    done->setFocus();
    return panel;
}

}  // namespace quillory
