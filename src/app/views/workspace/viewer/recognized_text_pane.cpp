/*
 * Builds the panel for a screenshot's recognised text: a scroll area holding a column with a
 * header and a read-only body whose height follows its width, with a fade widget laid over the
 * bottom. setMemory passes the text and the query to present only when one of them differs;
 * present stores both, recomputes the match ranges and colours them through colourBody, which runs
 * again on each appearance change. The copy button copies the stored text, never the placeholder
 * that stands in for empty text.
 */
#include "app/views/workspace/viewer/recognized_text_pane.h"

#include "app/look/fonts.h"
#include "app/look/label.h"
#include "app/look/look.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/model/app_model.h"
#include "core/retrieval/search_highlight.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace quillory {

// The text itself: selectable and copyable, as tall as its lines at the width it is given, so
// that the pane's column scrolls it together with its header.
class RecognizedTextPane::Body : public QTextEdit {
public:
    explicit Body(QWidget* parent) : QTextEdit(parent) {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFont(Fonts::style(Fonts::TextStyle::callout));
        // Without the document's default margin, the text starts exactly at the column's padding,
        // in line with the header.
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // When the text reflows or changes, the layout is asked to call heightForWidth again, so
        // the column grows or shrinks with it.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { updateGeometry(); });
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QTextDocument* text = document();
        // Lays the document out at the given width to measure it; the height is rounded up so the
        // last line is not clipped, so 123.2 becomes 124.
        text->setTextWidth(width);
        return int(std::ceil(text->size().height()));
    }
    QSize sizeHint() const override { return QSize(width(), heightForWidth(width())); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    // The pane's column scrolls, not the text.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

// The fade over the bottom of the column: clear down to `fadeStart` of the height, then the
// pane's own colour, so that the last lines melt into the panel. Clicks pass through.
class RecognizedTextPane::Fade : public QWidget {
public:
    explicit Fade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The panel's fill as it looks over the window: the fade must hide the text, which a
        // translucent colour would not.
        const QColor under = Palette::background();
        const QColor panel = Palette::panel();
        // Blends the panel colour over the background by the panel's alpha. With an alpha of 0.9,
        // each channel is 10% background and 90% panel, and the result is fully opaque.
        const qreal a = panel.alphaF();
        const QColor solid = QColor::fromRgbF(under.redF() * (1 - a) + panel.redF() * a,
                                              under.greenF() * (1 - a) + panel.greenF() * a,
                                              under.blueF() * (1 - a) + panel.blueF() * a);
        // The clear end is the same colour at zero alpha, so the gradient changes only in opacity
        // and does not pass through another shade.
        QColor clear = solid;
        clear.setAlphaF(0);
        QLinearGradient fade(QPointF(0, 0), QPointF(0, height()));
        fade.setColorAt(0, clear);
        // Holding the gradient clear up to fadeStart leaves the fade to the last 6% of the height;
        // in a pane 300 high, that is the bottom 18.
        fade.setColorAt(fadeStart, clear);
        fade.setColorAt(1, solid);
        QPainter painter(this);
        painter.fillRect(rect(), fade);
    }
};

RecognizedTextPane::RecognizedTextPane(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      scroll_(new QScrollArea(this)),
      copy_(new QPushButton(tr("Copy text"))),
      body_(nullptr),
      fade_(nullptr) {
    // Because setWidgetResizable is set, the column takes the viewport's width, and the body's
    // heightForWidth decides how tall it is.
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(contentSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new Label(tr("Recognized text"), 11, QFont::DemiBold), 0, Qt::AlignVCenter);
    header->addStretch(1);
    copy_->setToolTip(tr("Copy every word Quillory read from this screenshot"));
    copy_->setFont(Fonts::style(Fonts::TextStyle::subheadline));
    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, &RecognizedTextPane::copyText);
    header->addWidget(copy_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    body_ = new Body(column);
    layout->addWidget(body_);
    // The stretch keeps the header and the text at the top when the text is shorter than the
    // viewport.
    layout->addStretch(1);

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    scroll_->setWidget(column);

    // Created after the scroll area, the fade is stacked above it; resizeEvent raises it again as
    // well.
    fade_ = new Fade(this);
    connect(&Look::instance(), &Look::appearanceChanged, this, &RecognizedTextPane::colourBody);
}

std::vector<TextRange> RecognizedTextPane::highlighted(const QString& text, const QString& query) {
    if (query.isEmpty()) return {};
    return SearchHighlight::ranges(text.toStdString(), query.toStdString());
}

void RecognizedTextPane::setMemory(const Memory& memory) {
    const QString text = QString::fromStdString(memory.text);
    const QString& query = model_.query();
    // The early return applies only after a first showing, so a first memory with empty text and
    // an empty query still gets the placeholder and a disabled copy button.
    if (shownOnce_ && text == text_ && query == query_) return;
    shownOnce_ = true;
    present(text, query);
}

void RecognizedTextPane::present(const QString& text, const QString& query) {
    text_ = text;
    query_ = query;
    highlights_ = highlighted(text, query);
    // The body may show a placeholder, but copying is offered only for real text.
    copy_->setEnabled(!text.isEmpty());
    body_->setPlainText(text.isEmpty() ? tr("No readable text was found in this screenshot.") : text);
    // setPlainText replaces the document's formats, so the colours are applied after it.
    colourBody();
    // A new text opens at its top rather than at the previous scroll position.
    scroll_->verticalScrollBar()->setValue(0);
}

// The whole text in the secondary colour, the matches in the label colour on the accent at
// 0.3; done again when the appearance changes, since the document keeps colours as values.
void RecognizedTextPane::colourBody() {
    // The whole document is recoloured first, so unmatched text takes the current appearance's
    // secondary colour; each range is then painted over it.
    QTextCursor cursor(body_->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(Palette::secondary());
    plain.setBackground(Qt::transparent);
    cursor.setCharFormat(plain);
    QTextCharFormat marked;
    marked.setForeground(Palette::primary());
    marked.setBackground(Palette::withOpacity(Palette::accent(), 0.3));
    for (const TextRange& range : highlights_) {
        cursor.setPosition(int(range.begin));
        cursor.setPosition(int(range.end), QTextCursor::KeepAnchor);
        cursor.setCharFormat(marked);
    }
}

QString RecognizedTextPane::bodyText() const { return body_->toPlainText(); }

void RecognizedTextPane::copyText() {
    if (text_.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing first leaves the clipboard holding the text alone.
    clipboard->clear();
    clipboard->setText(text_);
}

void RecognizedTextPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pane draws its own rounded fill; the scroll area, its viewport and the column leave
    // their backgrounds unfilled, so this fill shows through them.
    painter.fillPath(continuousRoundedRect(QRectF(rect()), cornerRadius), Palette::panel());
}

void RecognizedTextPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Inside the rounded corners, so neither the text nor its scroll bar crosses them.
    const QRect inner = rect().adjusted(0, 2, -2, -2);
    scroll_->setGeometry(inner);
    // The fade is as tall as the scroll area but stops 8 short of its right edge; it is raised
    // after every resize so it stays above the scroll area.
    fade_->setGeometry(QRect(inner.left(), inner.top(), inner.width() - 8, inner.height()));
    fade_->raise();
}

}  // namespace quillory
