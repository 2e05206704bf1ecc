<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>launchwright::Cli</name>
    <message>
        <source>Deploys a program into a folder named after it and adds it to the application menu.</source>
        <translation>Stellt ein Programm in einem nach ihm benannten Ordner bereit und fügt es dem Anwendungsmenü hinzu.</translation>
    </message>
</context>
<context>
    <name>launchwright::Main</name>
    <message>
        <source>DISPLAY is not set (Qt platform &apos;%1&apos;)</source>
        <translation>DISPLAY ist nicht gesetzt (Qt-Plattform „%1“)</translation>
    </message>
    <message>
        <source>WAYLAND_DISPLAY is not set (Qt platform &apos;%1&apos;)</source>
        <translation>WAYLAND_DISPLAY ist nicht gesetzt (Qt-Plattform „%1“)</translation>
    </message>
    <message>
        <source>neither DISPLAY nor WAYLAND_DISPLAY is set</source>
        <translation>weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt</translation>
    </message>
    <message>
        <source>Usage: launchwright [Qt options]
Opens the Launchwright window, which deploys a program into a folder named after it
and adds it to the application menu.

  --help     Show this text and exit.
  --version  Show the version and exit.

Every other argument goes to Qt, for example -platform offscreen or -style Fusion.
The window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); in a terminal or a
script, launchwright-cli does the same deployment without one.

See man launchwright.
</source>
        <translation>Aufruf: launchwright [Qt-Optionen]
Öffnet das Fenster von Launchwright, das ein Programm in einem nach ihm benannten Ordner
bereitstellt und es dem Anwendungsmenü hinzufügt.

  --help     Diesen Text anzeigen und beenden.
  --version  Die Version anzeigen und beenden.

Jedes andere Argument geht an Qt, zum Beispiel -platform offscreen oder -style Fusion.
Das Fenster braucht eine grafische Sitzung (DISPLAY oder WAYLAND_DISPLAY); in einem Terminal
oder einem Skript leistet launchwright-cli dieselbe Bereitstellung ohne sie.

Siehe man launchwright.
</translation>
    </message>
    <message>
        <source>no display to open the window on: %1. Log into a desktop session, or use launchwright-cli in a terminal.
</source>
        <translation>keine Anzeige, auf der sich das Fenster öffnen lässt: %1. Melden Sie sich in einer Desktop-Sitzung an oder verwenden Sie launchwright-cli in einem Terminal.
</translation>
    </message>
</context>
<context>
    <name>launchwright::MainWindow</name>
    <message>
        <source>Select Application Binary</source>
        <translation>Programm der Anwendung auswählen</translation>
    </message>
    <message>
        <source>AppImage Not Read</source>
        <translation>AppImage nicht gelesen</translation>
    </message>
    <message>
        <source>Select Application Icon</source>
        <translation>Symbol der Anwendung auswählen</translation>
    </message>
    <message>
        <source>Images (*.png *.svg *.xpm *.ico);;All Files (*)</source>
        <translation>Bilder (*.png *.svg *.xpm *.ico);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Select Parent Application Directory</source>
        <translation>Übergeordneten Ordner der Anwendung auswählen</translation>
    </message>
    <message>
        <source>Select Support Folder</source>
        <translation>Zusatzordner auswählen</translation>
    </message>
    <message>
        <source>Folder Not Added</source>
        <translation>Ordner nicht hinzugefügt</translation>
    </message>
    <message>
        <source>Folder Already Included</source>
        <translation>Ordner bereits enthalten</translation>
    </message>
    <message>
        <source>Invalid Configuration</source>
        <translation>Ungültige Konfiguration</translation>
    </message>
    <message>
        <source>Deployment Complete</source>
        <translation>Bereitstellung abgeschlossen</translation>
    </message>
    <message>
        <source>ERROR: %1</source>
        <translation>FEHLER: %1</translation>
    </message>
    <message>
        <source>Generation Failed</source>
        <translation>Erzeugen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Launcher Not Read</source>
        <translation>Starter nicht gelesen</translation>
    </message>
</context>
<context>
    <name>launchwright::WindowLayout</name>
    <message>
        <source>Deploy standalone applications into organized folders, generate Linux desktop launchers, repair executable permissions, refresh the application menu, and verify the result.</source>
        <translation>Stellt eigenständige Anwendungen in geordneten Ordnern bereit, erzeugt Linux-Desktop-Starter, repariert Ausführungsrechte, aktualisiert das Anwendungsmenü und prüft das Ergebnis.</translation>
    </message>
    <message>
        <source>APPLICATION PROFILE</source>
        <translation>ANWENDUNGSPROFIL</translation>
    </message>
    <message>
        <source>MyApp</source>
        <translation>MeineApp</translation>
    </message>
    <message>
        <source>My Application</source>
        <translation>Meine Anwendung</translation>
    </message>
    <message>
        <source>Describe the application&apos;s purpose</source>
        <translation>Beschreiben Sie den Zweck der Anwendung</translation>
    </message>
    <message>
        <source>Select compiled binary or executable script</source>
        <translation>Programm oder ausführbares Skript wählen</translation>
    </message>
    <message>
        <source>Select Binary</source>
        <translation>Programm wählen</translation>
    </message>
    <message>
        <source>Select PNG, SVG, XPM, or ICO icon</source>
        <translation>Symbol als PNG, SVG, XPM oder ICO wählen</translation>
    </message>
    <message>
        <source>Select Icon</source>
        <translation>Symbol wählen</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>crawler;developer;utility;files;</source>
        <translation>Crawler;Entwicklung;Werkzeug;Dateien;</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Application Name</source>
        <translation>Anwendungsname</translation>
    </message>
    <message>
        <source>Generic Name</source>
        <translation>Allgemeiner Name</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Binary</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>Parent Directory</source>
        <translation>Übergeordneter Ordner</translation>
    </message>
    <message>
        <source>Categories</source>
        <translation>Kategorien</translation>
    </message>
    <message>
        <source>Keywords</source>
        <translation>Stichwörter</translation>
    </message>
    <message>
        <source>Run in Terminal</source>
        <translation>Im Terminal starten</translation>
    </message>
    <message>
        <source>INCLUDED SUPPORT FOLDERS</source>
        <translation>ENTHALTENE ZUSATZORDNER</translation>
    </message>
    <message>
        <source>Add application resource directories such as assets, templates, data, plugins, or web-content. Each folder is copied with its original name and complete internal structure.</source>
        <translation>Fügen Sie Ressourcenordner der Anwendung hinzu, etwa assets, templates, data, plugins oder web-content. Jeder Ordner wird mit seinem ursprünglichen Namen und seiner vollständigen inneren Struktur kopiert.</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Auswahl entfernen</translation>
    </message>
    <message>
        <source>Clear Folders</source>
        <translation>Alle entfernen</translation>
    </message>
    <message>
        <source>Overwrite matching files</source>
        <translation>Gleichnamige Dateien überschreiben</translation>
    </message>
    <message>
        <source>Launch after generation</source>
        <translation>Nach dem Erzeugen starten</translation>
    </message>
    <message>
        <source>Generate Desktop Shortcut</source>
        <translation>Desktop-Verknüpfung erzeugen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>DEPLOYMENT LOG</source>
        <translation>BEREITSTELLUNGSPROTOKOLL</translation>
    </message>
    <message>
        <source>Deployment activity will appear here...</source>
        <translation>Der Verlauf der Bereitstellung erscheint hier ...</translation>
    </message>
    <message>
        <source>Launcher destination: ~/.local/share/applications/
Application destination: selected parent folder / application name</source>
        <translation>Ziel des Starters: ~/.local/share/applications/
Ziel der Anwendung: gewählter übergeordneter Ordner / Anwendungsname</translation>
    </message>
</context>
</TS>
