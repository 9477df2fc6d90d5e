// What reads the text of a screen image. The Tesseract reader is the real one; tests hand
// the image processor a fake.
#pragma once

#include "core/capture/screen_image.h"
#include "core/imaging/page_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // The recognised lines in reading order, joined by a line feed. May be called from
    // several threads at once.
    virtual std::string recognize(const ImageView& image) = 0;
    // The same lines with their places in the image; a reader that does not know them gives
    // the lines unplaced.
    virtual PageText read(const ImageView& image) { return PageText::unplaced(recognize(image)); }
};

// Tesseract 5's LSTM engine, one engine per calling thread, loaded on the thread's first
// call and reused (loading costs a few hundred milliseconds). Light text on a dark picture
// is inverted first: read as it is, Tesseract reads each line twice, the second time
// inverted, and on a dark screen that costs nearly twice the time.
class TesseractRecognizer : public TextRecognizer {
public:
    // Without a language list the languages are chosen automatically.
    explicit TesseractRecognizer(std::optional<std::vector<std::string>> languages = std::nullopt,
                                 bool correcting = false)
        : languages_(std::move(languages)), correcting_(correcting) {}

    std::string recognize(const ImageView& image) override;
    PageText read(const ImageView& image) override;

private:
    std::optional<std::vector<std::string>> languages_;
    bool correcting_;
};

namespace RecognitionLanguages {

// English and the language of the locale (an LC_ALL, LC_MESSAGES or LANG value such as
// "tr_TR.UTF-8"): those of them that are installed, in Tesseract's names.
std::vector<std::string> forLocale(std::string_view locale, const std::vector<std::string>& installed);

// The Tesseract languages installed on this machine.
std::vector<std::string> installed();

// forLocale of the user's locale among the installed languages, chosen once per process.
const std::vector<std::string>& automatic();

}  // namespace RecognitionLanguages
}  // namespace quillory
