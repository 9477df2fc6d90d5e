#include "app/views/workspace/viewer/viewer_toolbar.h"

#include "app/look/accessible_role.h"
#include "app/look/app_icon.h"
#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/palette.h"
#include "app/look/tabular_digits.h"
#include "app/look/toolbar_icon_button.h"
#include "app/model/app_model.h"
#include "app/views/common/divider.h"
#include "app/views/workspace/viewer/page_link.h"
#include "app/views/workspace/workspace_state.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

constexpr int iconSide = 16;
constexpr int dividerHeight = 16;
constexpr int dividerPadding = 5;
constexpr int dividerSlot = 1 + 2 * dividerPadding;
constexpr int narrowestTitle = 60;

}  // namespace

// One line of plain text in the row's font, cut short where the row gives it less than it
// needs (the title in the middle, the application's name at its end).
class ViewerToolbar::Text : public QWidget {
public:
    Text(QFont::Weight weight, ColorRole color, Qt::TextElideMode elide, QWidget* parent)
        : QWidget(parent), color_(color), elide_(elide) {
        QFont font = Fonts::style(Fonts::TextStyle::callout);
        font.setWeight(weight);
        setFont(font);
        AccessibleRole::set(this, QAccessible::StaticText);
    }

    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return text_; }
    int naturalWidth() const { return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))); }

    QSize sizeHint() const override { return QSize(naturalWidth(), fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color_());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font()).elidedText(text_, elide_, width()));
    }

private:
    QString text_;
    ColorRole color_;
    Qt::TextElideMode elide_;
};

// The time in two forms: the long one where the row gives it the room, else the short one.
// Digits are of equal width, so the text keeps its place while times change.
class ViewerToolbar::TimeText : public QWidget {
public:
    explicit TimeText(QWidget* parent) : QWidget(parent) {
        setFont(Fonts::style(Fonts::TextStyle::callout));
        AccessibleRole::set(this, QAccessible::StaticText);
    }

    void setForms(const QString& longForm, const QString& shortForm) {
        if (longForm == long_ && shortForm == short_) return;
        long_ = longForm;
        short_ = shortForm;
        // Read whole, however little room the row gives it.
        setAccessibleName(longForm);
        update();
    }
    const QString& longForm() const { return long_; }
    const QString& shortForm() const { return short_; }
    int longWidth() const { return int(std::ceil(TabularDigits::width(font(), long_))); }
    int shortWidth() const { return int(std::ceil(TabularDigits::width(font(), short_))); }
    const QString& shown() const { return width() >= longWidth() ? long_ : short_; }

    QSize sizeHint() const override { return QSize(longWidth(), fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Palette::secondary());
        TabularDigits::draw(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }

private:
    QString long_;
    QString short_;
};

ViewerToolbar::ViewerToolbar(AppModel& model, WorkspaceState& state, Actions actions, QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      icon_(new AppIcon(QString(), QString(), this)),
      app_(new Text(QFont::Medium, Palette::primary, Qt::ElideRight, this)),
      title_(new Text(QFont::Normal, Palette::secondary, Qt::ElideMiddle, this)),
      time_(new TimeText(this)),
      link_(new ToolbarIconButton(QStringLiteral("safari"), QString(), tr("Open the page this screenshot was taken from"),
                                  Palette::accent, false,
                                  [this] {
                                      if (memory_) PageLink::open(memory_->link);
                                  },
                                  this)),
      previous_(new ToolbarIconButton(QStringLiteral("chevron.left"), tr("Previous screenshot · Ctrl+←"),
                                      tr("Previous screenshot"), std::nullopt, false, [this] { model_.step(-1); }, this)),
      next_(new ToolbarIconButton(QStringLiteral("chevron.right"), tr("Next screenshot · Ctrl+→"),
                                  tr("Next screenshot"), std::nullopt, false, [this] { model_.step(1); }, this)),
      divider_(new Divider(Qt::Vertical, this)),
      enlarge_(new ToolbarIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), tr("Enlarge screenshot"),
                                     std::nullopt, std::nullopt, false, [this] { model_.setShowsEnlarged(true); },
                                     this)),
      text_(new ToolbarIconButton(QStringLiteral("text.viewfinder"), QString(), std::nullopt, std::nullopt, false,
                                  [this] { state_.setShowText(!state_.showText()); }, this)),
      copy_(new ToolbarIconButton(QStringLiteral("doc.on.doc"), tr("Copy image"), std::nullopt, std::nullopt, false,
                                  std::move(actions.copyImage), this)),
      reveal_(new ToolbarIconButton(QStringLiteral("folder"), tr("Show in File Manager"), std::nullopt, std::nullopt,
                                    false, std::move(actions.reveal), this)),
      delete_(new ToolbarIconButton(QStringLiteral("trash"), tr("Delete screenshot"), std::nullopt, std::nullopt, true,
                                    [this] { state_.setConfirmDelete(true); }, this)) {
    setFont(Fonts::style(Fonts::TextStyle::callout));
    icon_->setFixedSize(iconSide, iconSide);
    divider_->setFixedHeight(dividerHeight);
    followState();
    connect(&state_, &WorkspaceState::showTextChanged, this, &ViewerToolbar::followState);
}

ViewerToolbar::~ViewerToolbar() = default;

bool ViewerToolbar::previousDisabled(const std::optional<std::string>& selectedID,
                                     const std::vector<Memory>& oldestFirst, bool canShowEarlier) {
    const std::optional<std::string> oldest =
        oldestFirst.empty() ? std::nullopt : std::optional(oldestFirst.front().id);
    return selectedID == oldest && !canShowEarlier;
}

bool ViewerToolbar::nextDisabled(const std::optional<std::string>& selectedID, const std::vector<Memory>& oldestFirst) {
    const std::optional<std::string> newest = oldestFirst.empty() ? std::nullopt : std::optional(oldestFirst.back().id);
    return selectedID == newest;
}

void ViewerToolbar::setMemory(const Memory& memory) {
    memory_ = memory;
    const QString app = QString::fromStdString(memory.appName);
    icon_->setApplication(QString::fromStdString(memory.bundleID), app);
    app_->setText(app);
    const QString title = QString::fromStdString(memory.title);
    title_->setText(title);
    title_->setToolTip(title);
    title_->setVisible(!title.isEmpty());

    // With a day chosen the date goes without saying: both forms are the time alone.
    const QString shortForm = Formats::dateTime(memory.timestamp, DateStyle::none, DateStyle::medium);
    const QString longForm =
        model_.day() ? shortForm : Formats::dateTime(memory.timestamp, DateStyle::medium, DateStyle::medium);
    time_->setForms(longForm, shortForm);

    const auto address = PageLink::url(memory.link);
    link_->setVisible(address.has_value());
    if (address) link_->setHelp(tr("Open %1").arg(address->toDisplayString()));

    // A screenshot of a history that cannot change cannot be deleted: the button is off and
    // says why, as the record button does.
    const std::optional<QString> trouble = model_.historyTrouble();
    delete_->setEnabled(!trouble);
    delete_->setToolTip(trouble.value_or(delete_->help()));
    delete_->setAccessibleDescription(trouble.value_or(QString()));

    previous_->setEnabled(!previousDisabled(model_.selectedID(), model_.chronological(), model_.canShowEarlier()));
    next_->setEnabled(!nextDisabled(model_.selectedID(), model_.chronological()));
    place();
}

void ViewerToolbar::followState() {
    const bool shown = state_.showText();
    text_->setHelp(shown ? tr("Hide recognized text") : tr("Show recognized text"));
    text_->setTint(shown ? std::optional<ColorRole>(Palette::accent) : std::nullopt);
}

bool ViewerToolbar::showsTitle() const { return !title_->isHidden(); }

bool ViewerToolbar::showsLink() const { return !link_->isHidden(); }

QString ViewerToolbar::shownTime() const { return time_->shown(); }

QString ViewerToolbar::longTime() const { return time_->longForm(); }

QString ViewerToolbar::shortTime() const { return time_->shortForm(); }

QSize ViewerToolbar::sizeHint() const {
    const int natural = fixedWidth() + app_->naturalWidth() + time_->longWidth() +
                        (showsTitle() ? title_->naturalWidth() : 0);
    return QSize(natural, previous_->sizeHint().height() + 2 * verticalPadding);
}

// Everything but the name, the title and the time: the icon, the link, the buttons, the
// divider with its padding, the gap's minimum and the spacing between all items.
int ViewerToolbar::fixedWidth() const {
    const bool title = showsTitle();
    const bool link = showsLink();
    // icon, name, time, gap, previous, next, divider and five buttons; then title and link.
    const int items = 12 + (title ? 1 : 0) + (link ? 1 : 0);
    const int button = previous_->sizeHint().width();
    return iconSide + (link ? link_->sizeHint().width() : 0) + 7 * button + dividerSlot + spacing * (items - 1) +
           minimumGap;
}

QSize ViewerToolbar::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ViewerToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The items from the leading edge: what has a fixed width takes it, the time takes its long
// form when that leaves the gap its minimum, the title what is left (when that is enough to
// read), the gap the rest.
void ViewerToolbar::place() {
    const bool title = showsTitle();
    const bool link = showsLink();
    const int buttonWidth = previous_->sizeHint().width();
    int room = width() - fixedWidth();
    int appWidth = app_->naturalWidth();
    room -= appWidth;
    const int timeWidth = time_->longWidth() <= room ? time_->longWidth() : time_->shortWidth();
    room -= timeWidth;
    int titleWidth = title ? std::clamp(room, 0, title_->naturalWidth()) : 0;
    // A few letters around an ellipsis say nothing: such a title leaves its place to the gap.
    const bool titleFits = title && titleWidth >= std::min(title_->naturalWidth(), narrowestTitle);
    if (title && !titleFits) {
        titleWidth = 0;
        room += spacing;
    }
    room -= titleWidth;
    // Nothing left even for the name: it gives up what the row lacks, rather than overlap.
    if (room < 0) {
        appWidth = std::max(0, appWidth + room);
        room = 0;
    }
    const int gap = minimumGap + room;

    const int middle = height() / 2;
    int x = 0;
    const auto put = [&](QWidget* item, int itemWidth, int itemHeight) {
        item->setGeometry(x, middle - itemHeight / 2, itemWidth, itemHeight);
        x += itemWidth + spacing;
    };
    const int textHeight = fontMetrics().height();
    put(icon_, iconSide, iconSide);
    put(app_, appWidth, textHeight);
    if (titleFits) {
        put(title_, titleWidth, textHeight);
    } else {
        title_->setGeometry(QRect());
    }
    put(time_, timeWidth, textHeight);
    if (link) put(link_, link_->width(), link_->height());
    x += gap + spacing;
    put(previous_, buttonWidth, previous_->height());
    put(next_, buttonWidth, next_->height());
    divider_->setGeometry(x + dividerPadding, middle - dividerHeight / 2, 1, dividerHeight);
    x += dividerSlot + spacing;
    for (ToolbarIconButton* button : {enlarge_, text_, copy_, reveal_, delete_}) put(button, buttonWidth, button->height());
}

}  // namespace quillory
