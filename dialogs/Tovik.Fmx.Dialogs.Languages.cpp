/*
 * Holds fourteen built-in language tables and turns options or tags into what a dialog says.
 * LanguageOfTag lower-cases a tag, cuts it at its first separator and matches that language subtag
 * against each table's tag; SystemLanguageTag supplies the tag the system reports. BuiltInTexts
 * and ResolveTexts both resolve FollowSystem through these two functions and fall back to English.
 * ResolveTexts also lets a caller's own texts replace the tables, filling any empty entry from
 * English. Table returns English for any language it does not find.
 */
#include "dialogs/Tovik.Fmx.Dialogs.Languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "ui/core/PlatformServices.h"
#include "ui/core/Utf.h"


namespace Tovik::Fmx::Dialogs {

// The UTF-8 to UTF-16 conversion happens once, here; Text() then hands back the stored result.
TDialogText::TDialogText(std::string_view AUtf8) : FText(ui::Utf8ToUtf16(AUtf8)) {}

// A u8string_view holds the same bytes as char, so it is reinterpreted and converted the same way.
TDialogText::TDialogText(std::u8string_view AUtf8)
    : FText(ui::Utf8ToUtf16({reinterpret_cast<const char*>(AUtf8.data()), AUtf8.size()})) {}

namespace detail {

namespace {

using enum TDialogLanguage;
using enum TDialogDirection;

// The captions in the order of TMsgDlgBtn: Yes, No, OK, Cancel, Abort,
// Retry, Ignore, All, No to All, Yes to All, Help, Close; the type names in
// the order of TMsgDlgType: Warning, Error, Information, Confirmation,
// Custom. The captions are the desktops' own words for these buttons (the
// GNOME translations of GTK's and the Windows message boxes'); "to all"
// where neither has one, as file managers say it.
constexpr std::array<TLanguageTable, 14> kTables{{
    {Portuguese, "pt-BR", "pt_BR", LeftToRight,
     {u"Sim", u"N\u00E3o", u"OK", u"Cancelar", u"Abortar", u"Novamente", u"Ignorar", u"Todos",
      u"N\u00E3o Para Todos", u"Sim Para Todos", u"Ajudar", u"Fechar"},
     {u"Aviso", u"Erro", u"Informa\u00E7\u00E3o", u"Confirma\u00E7\u00E3o", u"Mensagem"}},
    {English, "en", "en", LeftToRight,
     {u"Yes", u"No", u"OK", u"Cancel", u"Abort", u"Retry", u"Ignore", u"All", u"No to All",
      u"Yes to All", u"Help", u"Close"},
     {u"Warning", u"Error", u"Information", u"Confirmation", u"Message"}},
    {Spanish, "es", "es", LeftToRight,
     {u"Sí", u"No", u"Aceptar", u"Cancelar", u"Anular", u"Reintentar", u"Omitir", u"Todo",
      u"No a todo", u"Sí a todo", u"Ayuda", u"Cerrar"},
     {u"Advertencia", u"Error", u"Información", u"Confirmación", u"Mensaje"}},
    {French, "fr", "fr", LeftToRight,
     {u"Oui", u"Non", u"OK", u"Annuler", u"Abandonner", u"Réessayer", u"Ignorer", u"Tout",
      u"Non pour tout", u"Oui pour tout", u"Aide", u"Fermer"},
     {u"Avertissement", u"Erreur", u"Information", u"Confirmation", u"Message"}},
    {German, "de", "de", LeftToRight,
     {u"Ja", u"Nein", u"OK", u"Abbrechen", u"Abbrechen", u"Wiederholen", u"Ignorieren", u"Alle",
      u"Nein, keine", u"Ja, alle", u"Hilfe", u"Schließen"},
     {u"Warnung", u"Fehler", u"Information", u"Bestätigung", u"Meldung"}},
    {Italian, "it", "it", LeftToRight,
     {u"Sì", u"No", u"OK", u"Annulla", u"Interrompi", u"Riprova", u"Ignora", u"Tutti",
      u"No a tutti", u"Sì a tutti", u"Aiuto", u"Chiudi"},
     {u"Avviso", u"Errore", u"Informazione", u"Conferma", u"Messaggio"}},
    {Dutch, "nl", "nl", LeftToRight,
     {u"Ja", u"Nee", u"OK", u"Annuleren", u"Afbreken", u"Opnieuw", u"Negeren", u"Alles",
      u"Nee op alles", u"Ja op alles", u"Help", u"Sluiten"},
     {u"Waarschuwing", u"Fout", u"Informatie", u"Bevestiging", u"Bericht"}},
    {Polish, "pl", "pl", LeftToRight,
     {u"Tak", u"Nie", u"OK", u"Anuluj", u"Przerwij", u"Ponów", u"Ignoruj", u"Wszystko",
      u"Nie dla wszystkich", u"Tak dla wszystkich", u"Pomoc", u"Zamknij"},
     {u"Ostrzeżenie", u"Błąd", u"Informacja", u"Potwierdzenie", u"Komunikat"}},
    {Russian, "ru", "ru", LeftToRight,
     {u"Да", u"Нет", u"ОК", u"Отмена", u"Прервать", u"Повторить", u"Пропустить", u"Все",
      u"Нет для всех", u"Да для всех", u"Справка", u"Закрыть"},
     {u"Предупреждение", u"Ошибка", u"Информация", u"Подтверждение", u"Сообщение"}},
    {Turkish, "tr", "tr", LeftToRight,
     {u"Evet", u"Hayır", u"Tamam", u"İptal", u"Durdur", u"Yeniden Dene", u"Yoksay", u"Tümü",
      u"Tümüne Hayır", u"Tümüne Evet", u"Yardım", u"Kapat"},
     {u"Uyarı", u"Hata", u"Bilgi", u"Onay", u"İleti"}},
    {Japanese, "ja", "ja", LeftToRight,
     {u"はい", u"いいえ", u"OK", u"キャンセル", u"中止", u"再試行", u"無視", u"すべて",
      u"すべていいえ", u"すべてはい", u"ヘルプ", u"閉じる"},
     {u"警告", u"エラー", u"情報", u"確認", u"メッセージ"}},
    {ChineseSimplified, "zh-CN", "zh_CN", LeftToRight,
     {u"是", u"否", u"确定", u"取消", u"中止", u"重试", u"忽略", u"全部", u"全部否", u"全部是",
      u"帮助", u"关闭"},
     {u"警告", u"错误", u"信息", u"确认", u"消息"}},
    {Arabic, "ar", "ar", RightToLeft,
     {u"نعم", u"لا", u"موافق", u"إلغاء", u"إيقاف", u"إعادة المحاولة", u"تجاهل", u"الكل",
      u"لا للكل", u"نعم للكل", u"تعليمات", u"إغلاق"},
     {u"تحذير", u"خطأ", u"معلومات", u"تأكيد", u"رسالة"}},
    {Hebrew, "he", "he", RightToLeft,
     {u"כן", u"לא", u"אישור", u"ביטול", u"בטל", u"נסה שוב", u"התעלם", u"הכל", u"לא להכל",
      u"כן להכל", u"עזרה", u"סגור"},
     {u"אזהרה", u"שגיאה", u"מידע", u"בקשת אישור", u"הודעה"}},
}};

// Each byte passes through unsigned char because tolower accepts only values representable as
// unsigned char or EOF; a negative char would break that rule.
std::string Lower(std::string_view AText) {
  std::string out(AText);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A linear search in table order. FollowSystem and any language without a table fall through to
// index 1, so English must stay second in kTables.
const TLanguageTable& Table(TDialogLanguage ALanguage) {
  for (const TLanguageTable& t : kTables)
    if (t.Language == ALanguage) return t;
  return kTables[1];  // English
}

std::string SystemLanguageTag() {
  // The platform's word first (Windows' display language), then the
  // messages' locale as the C library finds it (LANGUAGE is gettext's list
  // of fallbacks, not the language asked for).
  if (auto service = ui::TPlatformServices::Current().GetPlatformService<ui::IUserLanguageService>())
    if (std::string tag = service->UserLanguageTag(); !tag.empty()) return tag;
  // The first variable that is set and not empty wins. Example: LC_ALL empty and LC_MESSAGES
  // "fr_FR.UTF-8" returns "fr_FR.UTF-8" unchanged; LanguageOfTag later cuts it at the underscore.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  // An empty tag matches no table, so callers end up with English.
  return {};
}

}  // namespace detail

// Example: "pt_BR.UTF-8" becomes "pt_br.utf-8", is cut at index 2 to "pt", and matches the "pt"
// part of "pt-BR", giving Portuguese.
std::optional<TDialogLanguage> LanguageOfTag(std::string_view ATag) {
  const std::string tag = detail::Lower(ATag);
  // "system" is matched in any case, for example "SYSTEM".
  if (tag == "system") return TDialogLanguage::FollowSystem;
  // The language subtag, then what follows it ("zh" "-hant", "pt" "_br").
  const std::size_t end = tag.find_first_of("-_.@");
  const std::string language = tag.substr(0, end);
  // rest keeps its leading separator, which is why the traditional markers below are listed both
  // with '-' and with '_'.
  const std::string rest = end == std::string::npos ? std::string() : tag.substr(end);
  // "zh", "zh-CN" and "zh_SG" give Simplified Chinese; "zh-Hant" or "zh_TW.UTF-8" give nullopt.
  if (language == "zh") {
    // Only Simplified Chinese has a table; the traditional script's regions
    // and tags are left to the fallback.
    for (std::string_view traditional : {"hant", "_tw", "-tw", "_hk", "-hk", "_mo", "-mo"})
      if (rest.find(traditional) != std::string::npos) return std::nullopt;
    return TDialogLanguage::ChineseSimplified;
  }
  if (language == "iw") return TDialogLanguage::Hebrew;  // the older code
  // Each table's tag is compared only up to its first '-', so "pt-BR" counts as "pt"; the first
  // match in table order wins.
  for (const detail::TLanguageTable& t : detail::kTables) {
    const std::string_view own = t.Tag.substr(0, t.Tag.find('-'));
    if (language == own) return t.Language;
  }
  // Callers turn nullopt into English with value_or.
  return std::nullopt;
}

TDialogTexts BuiltInTexts(TDialogLanguage ALanguage) {
  // A system tag of "system" maps back to FollowSystem, which is why the next line checks again.
  if (ALanguage == TDialogLanguage::FollowSystem)
    ALanguage = LanguageOfTag(detail::SystemLanguageTag()).value_or(TDialogLanguage::English);
  if (ALanguage == TDialogLanguage::FollowSystem) ALanguage = TDialogLanguage::English;
  const detail::TLanguageTable& t = detail::Table(ALanguage);
  TDialogTexts texts;
  texts.Tag = std::string(t.Tag);
  texts.Direction = t.Direction;
  // Index i of each array follows the TMsgDlgBtn and TMsgDlgType ordinals, and sizes come from the
  // table's arrays.
  for (std::size_t i = 0; i < t.Captions.size(); ++i) texts.Captions[i] = t.Captions[i];
  for (std::size_t i = 0; i < t.TypeNames.size(); ++i) texts.TypeNames[i] = t.TypeNames[i];
  return texts;
}

namespace detail {

TResolvedTexts ResolveTexts(const TDialogOptions& AOptions) {
  TResolvedTexts r;
  const TLanguageTable& english = Table(TDialogLanguage::English);
  // Own texts replace Language entirely; Language is then not consulted at all.
  if (AOptions.OwnLanguage) {
    const TDialogTexts& own = *AOptions.OwnLanguage;
    r.Tag = own.Tag;
    r.Direction = own.Direction;
    for (std::size_t i = 0; i < r.Captions.size(); ++i)
      r.Captions[i] = own.Captions[i].Empty() ? std::u16string(english.Captions[i]) : own.Captions[i].Text();
    for (std::size_t i = 0; i < r.TypeNames.size(); ++i)
      r.TypeNames[i] = own.TypeNames[i].Empty() ? std::u16string(english.TypeNames[i]) : own.TypeNames[i].Text();
    // The locale is the tag with '-' turned into '_': "pt-BR" becomes "pt_BR"; nothing else
    // changes.
    r.Locale = r.Tag;
    std::replace(r.Locale.begin(), r.Locale.end(), '-', '_');
    // Own texts are always fitted to their buttons.
    r.FitCaptions = true;
    return r;
  }
  TDialogLanguage language = AOptions.Language;
  if (language == TDialogLanguage::FollowSystem)
    language = LanguageOfTag(SystemLanguageTag()).value_or(TDialogLanguage::English);
  if (language == TDialogLanguage::FollowSystem) language = TDialogLanguage::English;  // "system" itself
  const TLanguageTable& t = Table(language);
  r.Tag = std::string(t.Tag);
  r.Locale = std::string(t.Locale);
  r.Direction = t.Direction;
  for (std::size_t i = 0; i < r.Captions.size(); ++i) r.Captions[i] = t.Captions[i];
  for (std::size_t i = 0; i < r.TypeNames.size(); ++i) r.TypeNames[i] = t.TypeNames[i];
  // The test uses the requested language, not the resolved one. Example: FollowSystem that
  // resolves to Portuguese still fits its captions, while Portuguese asked for by name does not.
  r.FitCaptions = AOptions.Language != TDialogLanguage::Portuguese;
  return r;
}

}  // namespace detail

}  // namespace Tovik::Fmx::Dialogs
