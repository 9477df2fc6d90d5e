/*
 * Lays out a row of leading symbol, stretching field, hints, clear button and spinner, with the
 * well and its focus ring painted behind them. Typing goes to the model's question in the ask lens
 * and to its query otherwise. Model changes come back through refresh. refresh sets the text only
 * when it differs, picks the accessory items with SearchAccessory::of, and re-fits the move hint.
 * Focus is mirrored into WorkspaceState in both directions. The event filter reports the field's
 * focus in and out, and searchFocusedChanged pulls focus into the field.
 */
#include "app/views/workspace/top_bar/search_well.h"

#include "app/look/fade.h"
#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/common/spinner.h"
#include "app/views/workspace/top_bar/header_well.h"
#include "app/views/workspace/workspace_state.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace quillory {
namespace {

constexpr qreal wellCornerRadius = 8;
constexpr int sideInset = 10;
constexpr int wellSpacing = 8;

// The field's clear button: the filled cross, quiet until the pointer is over it.
class ClearButton : public QAbstractButton {
public:
    // The button is sized to its symbol plus 2. NoFocus keeps Tab from stopping on it, so a click
    // leaves focus in the field. The arrow cursor overrides the well's I-beam.
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(Fonts::system(13));
        setFixedSize(Fonts::symbolSize(font()) + 2, Fonts::symbolSize(font()) + 2);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        // Without WA_Hover the hover enter and leave events that event() repaints on would not
        // arrive.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = underMouse() ? Palette::secondary() : Palette::tertiary();
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("xmark.circle.fill"), Fonts::symbolSize(font()), color);
    }
    bool event(QEvent* event) override {
        // The paint colour depends on underMouse, so entering or leaving has to repaint.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
        return QAbstractButton::event(event);
    }
};

Label* hint(const QString& text, QWidget* parent) {
    auto* label = new Label(text, Fonts::size(Fonts::TextStyle::caption), QFont::Normal, Palette::secondary, parent);
    // A fixed policy keeps the layout from squeezing a hint. The field's stretch factor takes up
    // the rest of the row.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// In the ask lens the spinner stands alone while an answer is sought. A typed question shows the
// Return hint and clear, and an empty question shows nothing. In the other lenses an empty field
// shows the focus hint, and typed text shows clear, plus the move hint when at least two items are
// listed. For example, timeline with "cat" and one item listed gives clear only; with two listed
// it gives the move hint and clear.
SearchAccessory SearchAccessory::of(Lens lens, const QString& text, bool isSearchingForAnswer, std::size_t listed) {
    SearchAccessory accessory;
    if (lens == Lens::ask) {
        if (isSearchingForAnswer) {
            accessory.spinner = true;
        } else if (!text.isEmpty()) {
            accessory.returnHint = true;
            accessory.clear = true;
        }
        return accessory;
    }
    if (text.isEmpty()) {
        accessory.focusHint = true;
    } else {
        accessory.moveHint = listed >= 2;
        accessory.clear = true;
    }
    return accessory;
}

// The shortcut is spelled in the platform's own notation.
QString SearchWell::focusHintText() { return QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText); }

SearchWell::SearchWell(AppModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent),
      model_(model),
      state_(state),
      symbol_(new SymbolView({}, Palette::secondary, this)),
      field_(new QLineEdit(this)),
      returnHint_(hint(tr("↩"), this)),
      focusHint_(hint(focusHintText(), this)),
      moveHint_(hint(tr("↑↓ to move"), this)),
      clear_(new ClearButton(this)),
      spinner_(new Spinner(Spinner::Size::small, this)),
      ring_(new Fade(this)) {
    setFixedHeight(Fonts::scaled(wellHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    symbol_->setFont(Fonts::system(13));
    symbol_->setFixedSize(symbol_->sizeHint());
    field_->setFrame(false);
    field_->setFont(Fonts::system(13));
    // The filter on the field is what reports its focus changes to the state and the ring.
    field_->installEventFilter(this);
    // Plain field: the well is its background.
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sideInset, 0, sideInset, 0);
    row->setSpacing(wellSpacing);
    row->addWidget(symbol_);
    row->addWidget(field_, 1);
    row->addWidget(returnHint_);
    row->addWidget(focusHint_);
    row->addWidget(moveHint_);
    row->addWidget(clear_);
    row->addWidget(spinner_);

    // textEdited fires only for user edits, not for setText, so refresh writing the model's text
    // back does not echo into the model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (model_.lens() == Lens::ask) {
            model_.setQuestion(text);
        } else {
            model_.setQuery(text);
        }
    });
    // Return does nothing outside the ask lens. The task runs the model's ask, and the cancel
    // token goes unused.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (model_.lens() != Lens::ask) return;
        ModelTask::start([model = &model_](CancelToken) { return model->ask(); });
    });
    // clear_ is stored as a QWidget, so it is cast to reach the clicked signal.
    connect(static_cast<QAbstractButton*>(clear_), &QAbstractButton::clicked, this, [this] {
        if (model_.lens() == Lens::ask) {
            model_.setQuestion({});
        } else {
            model_.setQuery({});
        }
    });
    connect(&state_, &WorkspaceState::searchFocusedChanged, this, [this](bool focused) {
        // This only pulls focus in. A false state never takes focus away from the field, and the
        // hasFocus check skips a redundant setFocus.
        if (focused && !field_->hasFocus()) field_->setFocus(Qt::ShortcutFocusReason);
    });
    connect(&model_, &AppModel::changed, this, &SearchWell::refresh);
    refresh();
}

QWidget* SearchWell::clearButton() const { return clear_; }

QSize SearchWell::sizeHint() const { return QSize(widest, Fonts::scaled(wellHeight)); }
QSize SearchWell::minimumSizeHint() const {
    return QSize(Fonts::scaled(narrowest), Fonts::scaled(wellHeight));
}

bool SearchWell::showsMoveHint() const { return !moveHint_->isHidden(); }

void SearchWell::refresh() {
    const Lens lens = model_.lens();
    const bool ask = lens == Lens::ask;
    const QString& text = ask ? model_.question() : model_.query();
    // A history that cannot be searched (not opened, or damaged) takes no search and no
    // question in any lens, and the pane says why. A search typed before stays clearable.
    const std::optional<QString> trouble = model_.searchTrouble();
    const bool asks = !trouble;
    // Symbol, placeholder and help texts are rebuilt only when the lens or the trouble changes.
    if (lens != shownLens_ || trouble != shownTrouble_) {
        shownLens_ = lens;
        shownTrouble_ = trouble;
        symbol_->setName(ask ? QStringLiteral("sparkles") : QStringLiteral("magnifyingglass"));
        symbol_->setColor(asks ? Palette::secondary : Palette::tertiary);
        // An empty field that cannot be used says so in place of its invitation; why, its help.
        if (asks) {
            field_->setPlaceholderText(ask ? tr("Ask about anything you’ve seen") : tr("Search anything you’ve seen"));
        } else {
            field_->setPlaceholderText(ask ? tr("Questions are unavailable") : tr("Search is unavailable"));
        }
        field_->setAccessibleName(ask ? tr("Ask about your screen history") : tr("Search screen history"));
        clear_->setToolTip(ask ? tr("Clear the question") : tr("Clear search · esc"));
        clear_->setAccessibleName(ask ? tr("Clear the question") : tr("Clear search"));
    }
    // Text is written only when it differs, so an unrelated model change does not reset the caret
    // the user is typing at.
    if (field_->text() != text) field_->setText(text);
    field_->setEnabled(asks);
    // Why, to the pointer and to a screen reader, as the controls that cannot act say.
    const QString why = trouble.value_or(QString());
    field_->setToolTip(why);
    field_->setAccessibleDescription(why);
    accessory_ = SearchAccessory::of(lens, text, model_.isSearchingForAnswer(), model_.memories().size());
    // With the field off, the hints go away, but clear and the spinner remain.
    if (!asks) {
        accessory_.returnHint = false;
        accessory_.focusHint = false;
        accessory_.moveHint = false;
    }
    // The move hint is not set here: fitMoveHint decides it against the current width.
    spinner_->setVisible(accessory_.spinner);
    returnHint_->setVisible(accessory_.returnHint);
    focusHint_->setVisible(accessory_.focusHint);
    clear_->setVisible(accessory_.clear);
    fitMoveHint();
}

// The move hint shows only while the field keeps room for its text beside it.
void SearchWell::fitMoveHint() {
    if (!accessory_.moveHint) {
        moveHint_->setVisible(false);
        return;
    }
    // taken counts everything in the row except the field and the move hint. With symbol 16 and
    // clear 15, taken is 20 + 16 + 8 + 8 + 15 = 67. A hint 70 wide needs 78, so a well 300 wide
    // leaves 155 for text and shows the hint, while at 250 only 105 is left and the hint is hidden
    // (at scale 1).
    int taken = 2 * sideInset + symbol_->width() + wellSpacing;
    if (accessory_.clear) taken += wellSpacing + clear_->width();
    const int hintWidth = moveHint_->sizeHint().width() + wellSpacing;
    moveHint_->setVisible(width() - taken - hintWidth >= Fonts::scaled(fieldRoom));
}

void SearchWell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Width changes only here, so the fit is checked again on every resize.
    fitMoveHint();
}

void SearchWell::focusField() {
    // The state is set first. If its signal already focused the field, the hasFocus check skips a
    // second setFocus.
    state_.setSearchFocused(true);
    if (!field_->hasFocus()) field_->setFocus(Qt::MouseFocusReason);
}

void SearchWell::mousePressEvent(QMouseEvent* event) {
    // A left press on the bare well is accepted here so it does not reach the parent. Presses on
    // the field go to the field itself.
    if (event->button() == Qt::LeftButton) {
        focusField();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool SearchWell::eventFilter(QObject* watched, QEvent* event) {
    // The field's focus drives both the window's searchFocused and the ring's fade. The event
    // still passes through, so the field handles it as usual.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        state_.setSearchFocused(focused);
        ring_->setOn(focused);
    }
    return QWidget::eventFilter(watched, event);
}

void SearchWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF well = QRectF(rect());
    HeaderWell::paintBackground(painter, well, wellCornerRadius);
    HeaderWell::paintEdge(painter, well, wellCornerRadius);
    // The ring is drawn over the edge at 1.5 wide, inset by half its width so it stays inside the
    // well. Its opacity follows the fade: at 0.5 the accent is drawn at 0.375.
    if (ring_->value() > 0) {
        constexpr qreal ringWidth = 1.5;
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(), 0.75 * ring_->value()), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = ringWidth / 2;
        painter.drawPath(continuousRoundedRect(well.adjusted(inset, inset, -inset, -inset), wellCornerRadius - inset));
    }
}

}  // namespace quillory
