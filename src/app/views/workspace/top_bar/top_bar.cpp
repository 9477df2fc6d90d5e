/*
 * Places the brand, search well and lens picker from the left edge, and the trailing group and
 * record button from the right edge, by hand in arrange. arrange runs on every resize and every
 * model change. Only the well and the record button change width; plan trades them against the
 * room left after the fixed items. The lens picker and the appearance picker are bound to the
 * model in both directions, and clicks on the settings button are forwarded as settingsRequested.
 */
#include "app/views/workspace/top_bar/top_bar.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/views/workspace/brand_icon.h"
#include "app/views/workspace/top_bar/appearance_picker.h"
#include "app/views/workspace/top_bar/header_icon_button.h"
#include "app/views/workspace/top_bar/lens_picker.h"
#include "app/views/workspace/top_bar/record_button.h"
#include "app/views/workspace/top_bar/search_well.h"

#include <QHBoxLayout>

#include <algorithm>

namespace quillory {
namespace {

constexpr int iconSide = 26;

}  // namespace

TopBar::Plan TopBar::plan(int width, int fixed, int recordFull, int recordCompact) {
    // Example at scale 1: width 1000 with fixed 600 leaves 400. A full record button of 130 leaves
    // 270, which is at least 150, so the full form is used and the well is 270. At width 800 the
    // room is 200, and 200 - 130 = 70 is too little, so the compact form (say 40) is used and the
    // well is clamp(160, 150, 420) = 160.
    const int room = width - fixed;
    // The well's narrowest leaves its field room for text of the scale in use.
    const int narrowest = Fonts::scaled(SearchWell::narrowest);
    Plan plan;
    plan.fullRecord = room - recordFull >= narrowest;
    // std::max keeps the upper bound no lower than the lower bound when a large text scale pushes
    // the narrowest width past widest. If room is short, the well stays at its narrowest.
    plan.well = std::clamp(room - (plan.fullRecord ? recordFull : recordCompact), narrowest,
                           std::max(narrowest, SearchWell::widest));
    return plan;
}

TopBar::TopBar(AppModel& model, WorkspaceState& state, QWidget* parent)
    : WindowDragRegion(parent),
      model_(model),
      brand_(new QWidget(this)),
      well_(new SearchWell(model, state, this)),
      picker_(new LensPicker(this)),
      record_(new RecordButton(model, this)),
      trailing_(new QWidget(this)),
      appearance_(new AppearancePicker(trailing_)),
      settings_(new HeaderIconButton(QStringLiteral("gearshape"), tr("Settings"), trailing_)) {
    // The bar and what it holds grow with their text.
    setFixedHeight(Fonts::scaled(barHeight));

    auto* brandRow = new QHBoxLayout(brand_);
    brandRow->setContentsMargins(0, 0, 4, 0);
    brandRow->setSpacing(7);
    // The name is read once, from the label; the icon beside it is decoration.
    auto* icon = new BrandIcon(iconSide, brand_);
    icon->setAccessibleName(QString());
    brandRow->addWidget(icon);
    brandRow->addWidget(new Label(QStringLiteral("Quillory"), 14, QFont::DemiBold));
    // Brand and trailing are fixed at their layouts' hints, so arrange and fixedWidth can read
    // their width().
    brand_->setFixedSize(brand_->sizeHint());

    auto* trailingRow = new QHBoxLayout(trailing_);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(2);
    trailingRow->addWidget(appearance_);
    trailingRow->addWidget(settings_);
    trailing_->setFixedSize(trailing_->sizeHint());

    // The picker and the appearance picker take the model's values before the two-way connections
    // are made. Their setters' checks for an unchanged value keep the round trip from looping.
    picker_->setLens(model_.lens());
    connect(picker_, &LensPicker::lensChosen, this, [this](Lens lens) { model_.setLens(lens); });
    connect(&model_, &AppModel::lensChanged, this, [this] { picker_->setLens(model_.lens()); });
    appearance_->setMode(model_.appearanceMode());
    connect(appearance_, &AppearancePicker::modeChosen, this, [this](const QString& mode) { model_.setAppearanceMode(mode); });
    connect(&model_, &AppModel::appearanceModeChanged, this, [this] { appearance_->setMode(model_.appearanceMode()); });
    // This is a signal-to-signal connection, so the bar only forwards the request.
    connect(settings_, &QAbstractButton::clicked, this, &TopBar::settingsRequested);
    // The record button's width changes with its title.
    connect(&model_, &AppModel::changed, this, &TopBar::arrange);
}

// minimumGap is the least room kept between the picker and the record button. The well and the
// record button are left out because plan sizes them.
int TopBar::fixedWidth() const {
    // Six items (brand, well, picker, gap, record, trailing) have five spacings between them.
    return 2 * sideInset + 5 * spacing + minimumGap + brand_->width() + picker_->width() + trailing_->width();
}

QSize TopBar::sizeHint() const {
    // The preferred width gives the well its widest and the record button its full form.
    return QSize(fixedWidth() + SearchWell::widest + record_->fullWidth(), Fonts::scaled(barHeight));
}

QSize TopBar::minimumSizeHint() const {
    return QSize(fixedWidth() + Fonts::scaled(SearchWell::narrowest) + record_->compactWidth(), Fonts::scaled(barHeight));
}

void TopBar::resizeEvent(QResizeEvent* event) {
    WindowDragRegion::resizeEvent(event);
    arrange();
}

void TopBar::arrange() {
    const Plan shared = plan(width(), fixedWidth(), record_->fullWidth(), record_->compactWidth());
    // The form is set before any width is read, so the record button's own content width agrees
    // with the width given here.
    record_->setCompact(!shared.fullRecord);
    const int recordWidth = shared.fullRecord ? record_->fullWidth() : record_->compactWidth();
    const int well = shared.well;
    // Each item is centred vertically with integer halving, so an odd leftover pixel goes below.
    const auto centred = [this](QWidget* item, int x, int w, int h) { item->setGeometry(x, (height() - h) / 2, w, h); };

    int x = sideInset;
    centred(brand_, x, brand_->width(), brand_->height());
    x += brand_->width() + spacing;
    centred(well_, x, well, Fonts::scaled(SearchWell::wellHeight));
    x += well + spacing;
    centred(picker_, x, picker_->width(), picker_->height());

    // The right side is built leftward from the edge. Whatever width remains between the picker
    // and the record button becomes the gap.
    int right = width() - sideInset;
    right -= trailing_->width();
    centred(trailing_, right, trailing_->width(), trailing_->height());
    right -= spacing + recordWidth;
    centred(record_, right, recordWidth, Fonts::scaled(HeaderButton::buttonHeight));
}

}  // namespace quillory
