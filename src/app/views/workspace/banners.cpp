/*
 * Builds three banners. The first is a fixed sample-history notice. The second is a search hint
 * that slides in and out. The third is an error notice with an optional library-folder button and
 * a dismiss button. The search hint's height is its content's natural height times reveal_.
 * setShown animates reveal_ from its current value towards 0 or 1, and each step goes through
 * setReveal, which fixes the height, places the content and repaints the veil that fades it.
 * PlainButton provides the borderless text and symbol buttons used by the hint and the error
 * banner.
 */
#include "app/views/workspace/banners.h"

#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/label.h"
#include "app/look/motion.h"
#include "app/look/palette.h"
#include "app/look/symbols.h"
#include "app/model/app_model.h"
#include "app/views/workspace/viewer/file_reveal.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace quillory {
namespace {

qreal captionSize() { return Fonts::size(Fonts::TextStyle::caption); }
qreal calloutSize() { return Fonts::size(Fonts::TextStyle::callout); }

SymbolView* symbol(const QString& name, ColorRole color, qreal fontSize, QWidget* parent) {
    auto* view = new SymbolView(name, color, parent);
    view->setFont(Fonts::system(fontSize));
    // Fixing the view to its size hint stops a layout from stretching the symbol.
    view->setFixedSize(view->sizeHint());
    return view;
}

// A borderless button of text or of a symbol, as the banners' actions are.
class PlainButton : public QAbstractButton {
public:
    PlainButton(const QString& text, const QString& symbol, ColorRole color, qreal fontSize, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), color_(color) {
        setText(text);
        setFont(Fonts::system(fontSize));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
        hoverFill(this, 5);
    }

    // A symbol button is square: the symbol size plus 4 on each side. A text button is its text's
    // advance plus 12 wide and the font height plus 6 high.
    QSize sizeHint() const override {
        if (!symbol_.isEmpty()) {
            const int side = Fonts::symbolSize(font()) + 8;
            return QSize(side, side);
        }
        return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 12, QFontMetrics(font()).height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = color_();
        // Pressing is shown by drawing the same colour at 60% opacity, with no fill change.
        if (isDown()) color = Palette::withOpacity(color, 0.6);
        if (!symbol_.isEmpty()) {
            Symbols::paint(painter, QRectF(rect()), symbol_, Fonts::symbolSize(font()), color);
            return;
        }
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString symbol_;
    ColorRole color_;
};

}  // namespace

DemoBanner::DemoBanner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The title pair sits 5 apart, and the trailing stretch keeps both pieces at the left.
    row->setContentsMargins(24, 9, 24, 9);
    row->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(5);
    title->addWidget(symbol(QStringLiteral("sparkle"), Palette::primary, captionSize(), this));
    title->addWidget(new Label(tr("Sample history"), captionSize(), QFont::Medium));
    row->addLayout(title);
    auto* detail = new Label(tr("Fictional screens for exploring Quillory. Recording is disabled."), captionSize(),
                             QFont::Normal, Palette::secondary);
    row->addWidget(detail);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DemoBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::raised());
}

SearchHintBanner::SearchHintBanner(AppModel& model, QWidget* parent)
    : QWidget(parent), content_(new QWidget(this)), veil_(nullptr), slide_(new QVariantAnimation(this)) {
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(10);
    row->addWidget(symbol(QStringLiteral("text.magnifyingglass"), Palette::accent, calloutSize(), content_));
    auto* text = new Label(tr("Search a word you can see in that screenshot — that is the whole idea."), calloutSize());
    row->addWidget(text, 1);
    auto* gotIt = new PlainButton(tr("Got it"), {}, Palette::accent, calloutSize(), content_);
    row->addWidget(gotIt);
    gotIt_ = gotIt;
    // This only tells the model. The banner does not hide itself here.
    connect(gotIt, &QAbstractButton::clicked, &model, [&model] { model.dismissSearchHint(); });

    // Over the content while it fades: the window's background, more transparent as it shows.
    class Veil : public QWidget {
    public:
        // Mouse events pass through the veil, so "Got it" beneath it stays clickable while it
        // fades.
        Veil(SearchHintBanner* banner) : QWidget(banner), banner_(banner) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent*) override {
            // When fully revealed the veil paints nothing. At reveal 0.25 it covers the content
            // with the background at 75% opacity.
            if (banner_->reveal() >= 1) return;
            QPainter painter(this);
            painter.fillRect(rect(), Palette::withOpacity(Palette::background(), 1 - banner_->reveal()));
        }

    private:
        SearchHintBanner* banner_;
    };
    veil_ = new Veil(this);

    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setReveal(value.toReal()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Only a slide that ends hidden hides the widget. A slide that ends shown leaves it as it
        // is.
        if (!shown_) hide();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The banner starts at zero height and hidden until setShown(true).
    setReveal(0);
    hide();
}

int SearchHintBanner::naturalHeight() const { return content_->sizeHint().height(); }

QSize SearchHintBanner::sizeHint() const {
    // The width follows the content, and the height scales with reveal. A natural height of 44 at
    // reveal 0.5 gives 22.
    return QSize(content_->sizeHint().width(), qRound(naturalHeight() * reveal_));
}

QSize SearchHintBanner::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void SearchHintBanner::setShown(bool shown) {
    // A repeated request for the current state with no slide running just snaps visibility and
    // reveal into place. A request made during a slide falls through, so reversing mid-slide
    // continues from the current reveal.
    if (shown == shown_ && slide_->state() != QAbstractAnimation::Running) {
        setVisible(shown);
        setReveal(shown ? 1 : 0);
        return;
    }
    shown_ = shown;
    slide_->stop();
    const int duration = Motion::duration(180);
    // Reduced motion gives a duration of 0, so the change is immediate.
    if (duration == 0) {
        setReveal(shown ? 1 : 0);
        setVisible(shown);
        return;
    }
    // The banner is made visible before sliding in either direction. Hiding waits for the finished
    // handler.
    show();
    slide_->setDuration(duration);
    slide_->setStartValue(reveal_);
    slide_->setEndValue(shown ? 1.0 : 0.0);
    slide_->start();
}

void SearchHintBanner::setReveal(qreal reveal) {
    reveal_ = reveal;
    // A fixed height makes the surrounding layout follow every animation step.
    setFixedHeight(qRound(naturalHeight() * reveal));
    placeContent();
    update();
    veil_->update();
}

void SearchHintBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void SearchHintBanner::placeContent() {
    // The content hangs from the banner's bottom edge, so that it slides down from the top.
    const int natural = naturalHeight();
    // The content keeps its natural height. With the banner 22 high and the content 44, the
    // content sits at y = -22, so only its lower half shows.
    content_->setGeometry(0, height() - natural, width(), natural);
    veil_->setGeometry(rect());
    // Raised each time so the veil stays above the content that was just moved.
    veil_->raise();
}

void SearchHintBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The accent tint grows with reveal, up to 10% opacity.
    painter.fillRect(rect(), Palette::withOpacity(Palette::accent(), 0.10 * reveal_));
}

ErrorBanner::ErrorBanner(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), message_(new Label({}, calloutSize(), QFont::Normal, Palette::primary, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto* warning = symbol(QStringLiteral("exclamationmark.triangle"), Palette::warning, calloutSize(), this);
    row->addWidget(warning, 0, Qt::AlignTop);
    message_->setWrapping(true);
    // Selectable text lets the error be copied.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(message_, 1, Qt::AlignTop);
    auto* folder = new PlainButton(tr("Open Library Folder"), {}, Palette::accent, calloutSize(), this);
    folder->setToolTip(tr("Show the library's folder, with its screenshots, in the file manager"));
    row->addWidget(folder, 0, Qt::AlignTop);
    folder->hide();
    folder_ = folder;
    // Reveals the Images folder under the model's library root.
    connect(folder, &QAbstractButton::clicked, this, [&model] { FileReveal::show(model.libraryRoot() / "Images"); });
    // No "Permissions" button: no settings page grants screen recording on this desktop.
    auto* dismiss = new PlainButton({}, QStringLiteral("xmark"), Palette::secondary, calloutSize(), this);
    dismiss->setToolTip(tr("Dismiss error"));
    dismiss->setAccessibleName(tr("Dismiss error"));
    row->addWidget(dismiss, 0, Qt::AlignTop);
    dismiss_ = dismiss;
    connect(dismiss, &QAbstractButton::clicked, &model, [&model] { model.setErrorMessage(std::nullopt); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ErrorBanner::setMessage(const QString& message) {
    message_->setText(message);
    message_->setAccessibleName(message);
    // The folder button's visibility is read from the model only when a message is set.
    folder_->setVisible(model_.offersLibraryFolder());
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::withOpacity(Palette::warning(), 0.12));
}

}  // namespace quillory
