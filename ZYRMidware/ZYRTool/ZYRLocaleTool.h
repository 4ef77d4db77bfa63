#pragma once
// The user's language group.

enum ZYRLanguage : unsigned {
    ZYRLanguageOther = 1,
    ZYRLanguageChinese = 2,   // "zh-Hans" or "zh-Hant"
    ZYRLanguageJapanese = 3,  // "ja"
};

// Decided from the first preferred language on the first call and kept for
// the application's life (a fresh application, as in tests, decides again).
unsigned currentLanguage();
