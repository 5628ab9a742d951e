// Typing into an edit box that holds 1,000 characters: the key down, the
// character it types and the release, dispatched, the text edited and
// laid out again where it changed, and the box repainted, with the caret
// at the end of the text or in its middle.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

std::string ThousandCharacters() {
    const std::string words = "The quick brown fox jumps over the lazy dog. ";
    std::string text;
    while (text.size() < 1000) text += words;
    text.resize(1000);
    return text;
}

void BM_TypeIntoThousandCharacterEdit(benchmark::State& state) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 60);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(8, 8, 280, 21);
    THeadlessDriver driver(form);
    form.Show();
    driver.ProcessMessages();
    const std::string text = ThousandCharacters();
    const std::size_t caret = state.range(0) == 0 ? text.size() : text.size() / 2;
    // The text engine keeps what it measured; cleared, every text typed is
    // new to it, as in real typing.
    auto reset = [&] {
        edit->SetText(text);
        edit->SetSelStart(caret);
        driver.ProcessMessages();
        TTextEngine::Instance().ClearTextCache();
    };
    reset();
    // Words and spaces, as a person types them; the text grows by a
    // character a stroke, and every 100 it is 1,000 again.
    const std::string typing = "NOW IS THE TIME FOR ALL GOOD MEN TO COME TO THE AID OF THE PARTY ";
    int typed = 0;
    for (auto _ : state) {
        const char c = typing[static_cast<std::size_t>(typed) % typing.size()];
        driver.Key(c == ' ' ? VK_SPACE : static_cast<TWord>(c));
        if (++typed == 100) {
            state.PauseTiming();
            reset();
            typed = 0;
            state.ResumeTiming();
        }
    }
    if (edit->Text().size() < text.size()) state.SkipWithError("nothing was typed");
    state.SetLabel(state.range(0) == 0 ? "caret at the end" : "caret in the middle");
}
BENCHMARK(BM_TypeIntoThousandCharacterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pickchar
