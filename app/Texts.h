// The installer's Italian texts as code page 1252 bytes (\xE8 is "e" with a
// grave accent), whatever the encoding of this file: they go to the A
// functions unchanged.
#pragma once

namespace app::texts {

// Caption while the window is built; FormCreate replaces it with kMainCaption.
inline constexpr char kMainCaptionDesign[] = "Installa Tavix";
inline constexpr char kMainCaption[] = "Installa Tavix 1.33.0 FR";
inline constexpr char kDestLabel[] = "Cartella di destinazione";
inline constexpr char kBrowse[] = "&Sfoglia";
inline constexpr char kDesktopIcon[] = "&Aggiungi icona sul desktop";
inline constexpr char kInstall[] = "&Installa";
inline constexpr char kUninstall[] = "&Disinstalla";
inline constexpr char kExit[] = "&Esci";

// Shown at start-up to a user without administrator rights when no installation exists; the
// application then terminates.
inline constexpr char kRefusedUser[] =
    "Per poter eseguire questo programma come utente \xE8 necessario prima eseguirlo come "
    "Amministratore di sistema.";
inline constexpr char kNoDestination[] = "Specificare una cartella di destinazione.";
// With kConfirmInstallAfter it wraps the destination path in quotes for the confirmation box.
inline constexpr char kConfirmInstallBefore[] = "Confermare installazione nella cartella \"";
inline constexpr char kConfirmInstallAfter[] = "\"?";
inline constexpr char kArchiveMissing[] = "Impossibile trovare il file \"Tavix.zip\".";
// Shown when the old installation folder survives its deletion; \r\n splits the box text into two
// lines.
inline constexpr char kPreviousNotRemoved[] =
    "Errore durante rimozione installazione precedente: chiudere tutte le applicazioni e "
    "riprovare.\r\nSe il problema persiste provare a riavviare il computer.";
inline constexpr char kExtractingFiles[] = "Installazione file in corso...";
inline constexpr char kExtractionFailed[] =
    "Errore durante la decompressione del file \"Tavix.zip\".";
inline constexpr char kWritingRegistry[] = "Scrittura Registry in corso...";
inline constexpr char kInstallDone[] = "Installazione completata con successo.";

inline constexpr char kConfirmUninstall[] = "Confermare disinstallazione?";
inline constexpr char kUninstallDone[] = "Disinstallazione completata con successo.";
// Closes an uninstall by a user without rights, which removes only shortcuts.
inline constexpr char kUninstallPartial[] =
    "Per una disinstallazione completa \xE8 necessario eseguire questa procedura anche da "
    "Amministratore di sistema.";
// Shown when the program file is still there after the folder was deleted.
inline constexpr char kUninstallFailed[] = "Impossibile disinstallare Tavix.";

inline constexpr char kUnzipCaptionDesign[] = "Installazione in corso ...";
// The extraction window puts a path between this, or kCannotCreateBefore, and kQuotedEnd.
inline constexpr char kCannotOpenBefore[] = "Impossibile aprire \"";
inline constexpr char kCannotCreateBefore[] = "Impossibile creare \"";
inline constexpr char kQuotedEnd[] = "\".";

}  // namespace app::texts
