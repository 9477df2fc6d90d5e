#include "core/imaging/image_processor.h"
#include "core/imaging/reading_order.h"
#include "core/imaging/text_recognizer.h"

#include "core/store/store_error.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

namespace quillory {
namespace {

// Where Debian and upstream builds keep their language data, after TESSDATA_PREFIX.
std::vector<std::filesystem::path> dataFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
        folders.emplace_back(prefix);
        folders.emplace_back(std::filesystem::path(prefix) / "tessdata");
    }
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                               "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
        folders.emplace_back(folder);
    }
    return folders;
}

// Tesseract's name for the language of a locale name such as "tr_TR.UTF-8" or "zh_TW".
std::string tesseractLanguage(std::string_view locale) {
    const std::string name(locale.substr(0, locale.find_first_of(".@")));
    const std::string language = name.substr(0, name.find('_'));
    const std::string region = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
    if (language.empty() || language == "C" || language == "POSIX") return {};
    if (language == "zh") return region == "TW" || region == "HK" || region == "MO" ? "chi_tra" : "chi_sim";
    if (language == "nb" || language == "nn" || language == "no") return "nor";
    // ISO 639-2/T, which is what Tesseract's data files are named after.
    const char* three = uloc_getISO3Language(language.c_str());
    return three && *three ? three : "";
}

std::string userLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(variable); value && *value) return value;
    }
    return {};
}

std::string joined(const std::vector<std::string>& languages) {
    std::string result;
    for (const auto& language : languages) result += (result.empty() ? "" : "+") + language;
    return result;
}

struct Engine {
    std::string key;
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

// The engines loaded on this thread, one per language set and correction setting.
tesseract::TessBaseAPI& engineFor(const std::vector<std::string>& languages, bool correcting) {
    thread_local std::vector<Engine> engines;
    const std::string names = joined(languages);
    const std::string key = names + (correcting ? "/dictionary" : "");
    for (auto& engine : engines) {
        if (engine.key == key) return *engine.api;
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Loading switches are only honoured when given to Init.
    const std::vector<std::string> variables = {"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values(2, correcting ? "1" : "0");
    if (names.empty() ||
        api->Init(nullptr, names.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &variables, &values, false) != 0) {
        throw StoreError("Text recognition is unavailable: no Tesseract language data for \"" + names + "\".");
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    // Tesseract's notes (estimated resolutions and the like) and those of its image library
    // are not for the owner's terminal.
    api->SetVariable("debug_file", "/dev/null");
    setMsgSeverity(L_SEVERITY_NONE);
    engines.push_back({key, std::move(api)});
    return *engines.back().api;
}

// Rec. 601 luma, one byte per pixel: what Tesseract reads anyway, at a quarter of the bytes.
// A picture whose median level is dark is mostly light text on a dark ground: it is handed
// over inverted, as dark text on light, which Tesseract reads in one pass.
std::vector<std::uint8_t> grey(const ImageView& image) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(image.width) * image.height);
    std::array<std::size_t, 256> counts{};
    std::uint8_t* out = levels.data();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.pixels + static_cast<std::size_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x, p += 4) {
            const auto level = static_cast<std::uint8_t>((7471u * p[0] + 38470u * p[1] + 19595u * p[2] + 32768u) >> 16);
            ++counts[level];
            *out++ = level;
        }
    }
    std::size_t darker = 0;
    for (int level = 0; level < 128; ++level) darker += counts[level];
    if (2 * darker > levels.size()) {
        for (std::uint8_t& level : levels) level = static_cast<std::uint8_t>(255 - level);
    }
    return levels;
}

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

}  // namespace

std::vector<std::string> RecognitionLanguages::forLocale(std::string_view locale,
                                                         const std::vector<std::string>& installed) {
    auto isInstalled = [&](const std::string& language) {
        return std::find(installed.begin(), installed.end(), language) != installed.end();
    };
    std::vector<std::string> chosen;
    if (isInstalled("eng")) chosen.emplace_back("eng");
    const std::string own = tesseractLanguage(locale);
    if (!own.empty() && own != "eng" && isInstalled(own)) chosen.push_back(own);
    return chosen;
}

std::vector<std::string> RecognitionLanguages::installed() {
    std::set<std::string> found;
    for (const auto& folder : dataFolders()) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".traineddata") found.insert(entry.path().stem().string());
        }
        if (!found.empty()) break;  // Tesseract reads one folder: the first that has data
    }
    return {found.begin(), found.end()};
}

const std::vector<std::string>& RecognitionLanguages::automatic() {
    static const std::vector<std::string> languages = forLocale(userLocale(), installed());
    return languages;
}

std::string TesseractRecognizer::recognize(const ImageView& image) { return read(image).text(); }

PageText TesseractRecognizer::read(const ImageView& image) {
    return ImageProcessor::readLines(image, correcting_, languages_);
}

std::string ImageProcessor::recognize(const ImageView& image, bool correcting,
                                      const std::optional<std::vector<std::string>>& languages) {
    return readLines(image, correcting, languages).text();
}

PageText ImageProcessor::readLines(const ImageView& image, bool correcting,
                                   const std::optional<std::vector<std::string>>& languages) {
    if (!image.isValid()) throw StoreError("Could not read the screenshot.");
    tesseract::TessBaseAPI& api = engineFor(languages.value_or(RecognitionLanguages::automatic()), correcting);
    const std::vector<std::uint8_t> levels = grey(image);
    api.SetImage(levels.data(), image.width, image.height, 1, image.width);
    struct Clear {
        tesseract::TessBaseAPI& api;
        ~Clear() { api.Clear(); }
    } const clear{api};
    if (api.Recognize(nullptr) != 0) throw StoreError("Could not read the text of the screenshot.");

    PageText page;
    page.placed = true;
    const std::unique_ptr<tesseract::ResultIterator> lines(api.GetIterator());
    if (!lines) return page;
    do {
        if (lines->Empty(tesseract::RIL_TEXTLINE)) continue;
        const std::unique_ptr<char, TextDeleter> raw(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!raw) continue;
        // Tesseract ends every line with a line feed; a line of blanks is no text.
        std::string_view text(raw.get());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        if (text.find_first_not_of(" \t\r\f\v") == std::string_view::npos) continue;
        TextLine line{std::string(text), {}};
        lines->BoundingBox(tesseract::RIL_TEXTLINE, &line.box.left, &line.box.top, &line.box.right, &line.box.bottom);
        page.lines.push_back(std::move(line));
    } while (lines->Next(tesseract::RIL_TEXTLINE));
    page.lines = ReadingOrder::arranged(std::move(page.lines));
    return page;
}

}  // namespace quillory
