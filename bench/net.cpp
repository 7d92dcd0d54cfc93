// The web helpers on the main thread: building request addresses and reading the consent
// wording must stay far below a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/net/url.h"
#include "engine/net/xml.h"

using namespace engine;

namespace {

// Times four string jobs: building an address with a query, splitting one into parts, reading six
// elements of a short consent document and searching a long generated one. Results go to
// DoNotOptimize so the compiler cannot drop the work.
const char* kWording = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <titleText> Your privacy </titleText>
  <text1>We and our partners show ads. They may be personalised to your interests.</text1>
  <text2>You will still see ads, but they will not be personalised.</text2>
  <yesText>Yes</yesText>
  <noText>No</noText>
  <enableCheck>yes</enableCheck>
</config>)";

void BuildSignupUrl(benchmark::State& state) {
    for (auto _ : state) {
        std::string url =
            BuildUrl("https://list.example.org", "/subscribe/register.php",
                     {{"email", "first.last+news@mail.example.org"}, {"source", "glade_runner"}});
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BuildSignupUrl);

void ParseAddress(benchmark::State& state) {
    // Has an explicit port, a nested path and three query parameters, so the parser meets each of
    // these parts.
    std::string url =
        "https://promo.example.org:8443/apps/promo/"
        "getPromo.php?app=windshot&freeVersion=1&os=linux";
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseUrl(url));
}
BENCHMARK(ParseAddress);

void ReadConsentWording(benchmark::State& state) {
    const char* names[] = {"titleText", "text1", "text2", "yesText", "noText", "enableCheck"};
    for (auto _ : state) {
        // Made anew in each iteration, so the time covers the parse as well as the six lookups.
        XmlDocument doc;
        doc.Parse(kWording);
        for (const char* name : names)
            benchmark::DoNotOptimize(doc.FirstElementText(name));
    }
}
BENCHMARK(ReadConsentWording);

// A large document: the search walks every node before the last element.
void FindLastOfManyElements(benchmark::State& state) {
    std::string xml = "<r>";
    for (int i = 0; i < state.range(0); ++i)
        xml += "<item n=\"" + std::to_string(i) + "\">x</item>";
    xml += "<last>found</last></r>";
    XmlDocument doc;
    // Parsed once outside the loop, so only the search is timed.
    doc.Parse(xml);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.FirstElementText("last"));
    // Gives Complexity() the n for its growth fit. Range multiplies by 8 by default, so the sizes
    // are 64, 512, 4096 and 16384.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(FindLastOfManyElements)->Range(64, 16384)->Complexity();

}  // namespace
BENCHMARK_MAIN();
