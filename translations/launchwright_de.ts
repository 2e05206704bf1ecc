<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>launchwright::AppImageProfile</name>
    <message>
        <source>%1 is no PNG, SVG or XPM image</source>
        <translation>%1 ist kein PNG-, SVG- oder XPM-Bild</translation>
    </message>
    <message>
        <source>%1 is larger than 1 MiB</source>
        <translation>%1 ist größer als 1 MiB</translation>
    </message>
    <message>
        <source>%1 is a link that leads out of the image</source>
        <translation>%1 ist eine Verknüpfung, die aus dem Abbild hinausführt</translation>
    </message>
    <message>
        <source>the desktop entry names no icon</source>
        <translation>der Starter nennt kein Symbol</translation>
    </message>
    <message>
        <source>the icon %1 is not in the image</source>
        <translation>das Symbol %1 ist nicht im Abbild</translation>
    </message>
    <message>
        <source>its top folder holds no desktop entry</source>
        <translation>sein oberster Ordner enthält keinen Starter</translation>
    </message>
    <message>
        <source>its top folder holds %1 desktop entries, not one: %2</source>
        <translation>sein oberster Ordner enthält %1 Starter statt einem: %2</translation>
    </message>
    <message>
        <source>its desktop entry %1 is larger than 1 MiB</source>
        <translation>sein Starter %1 ist größer als 1 MiB</translation>
    </message>
    <message>
        <source>its desktop entry %1 is a link that leads out of the image</source>
        <translation>sein Starter %1 ist eine Verknüpfung, die aus dem Abbild hinausführt</translation>
    </message>
    <message>
        <source>its desktop entry %1 is not a file</source>
        <translation>sein Starter %1 ist keine Datei</translation>
    </message>
    <message>
        <source>%1 has no [Desktop Entry] group</source>
        <translation>%1 hat keine Gruppe [Desktop Entry]</translation>
    </message>
    <message>
        <source>Cannot read the AppImage %1: %2.</source>
        <translation>Das AppImage %1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>Cannot store the AppImage&apos;s icon in %1: %2.</source>
        <translation>Das Symbol des AppImage kann nicht in %1 abgelegt werden: %2.</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
</context>
<context>
    <name>launchwright::ArchiveListing</name>
    <message>
        <source>it is no archive this program reads</source>
        <translation>es ist kein Archiv, das dieses Programm liest</translation>
    </message>
    <message>
        <source>Cannot read the archive %1: %2.</source>
        <translation>Das Archiv %1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message numerus="yes">
        <source>it lists more than %n entries</source>
        <translation>
            <numerusform>es listet mehr als %n Eintrag auf</numerusform>
            <numerusform>es listet mehr als %n Einträge auf</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>listing it takes longer than %n seconds</source>
        <translation>
            <numerusform>sein Auflisten dauert länger als %n Sekunde</numerusform>
            <numerusform>sein Auflisten dauert länger als %n Sekunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>an entry&apos;s name is longer than %n bytes</source>
        <translation>
            <numerusform>der Name eines Eintrags ist länger als %n Byte</numerusform>
            <numerusform>der Name eines Eintrags ist länger als %n Byte</numerusform>
        </translation>
    </message>
    <message>
        <source>the entry %1 leads outside the folder it unpacks into</source>
        <translation>der Eintrag %1 führt aus dem Ordner hinaus, in den es entpackt wird</translation>
    </message>
    <message>
        <source>the entry %1 is encrypted, and encrypted archives are not unpacked</source>
        <translation>der Eintrag %1 ist verschlüsselt, und verschlüsselte Archive werden nicht entpackt</translation>
    </message>
    <message>
        <source>its entries&apos; names take more than 64 MiB</source>
        <translation>die Namen seiner Einträge belegen mehr als 64 MiB</translation>
    </message>
    <message>
        <source>the hard link %1 leads outside the folder it unpacks into</source>
        <translation>die harte Verknüpfung %1 führt aus dem Ordner hinaus, in den es entpackt wird</translation>
    </message>
    <message>
        <source>its files hold more than %1 GiB</source>
        <translation>seine Dateien umfassen mehr als %1 GiB</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>this build of Launchwright does not read archives</source>
        <translation>diese Ausgabe von Launchwright liest keine Archive</translation>
    </message>
    <message>
        <source>it unpacks to more than %1 times its size, as an archive bomb does</source>
        <translation>es entpackt sich auf mehr als das %1-Fache seiner Größe, wie es eine Archivbombe tut</translation>
    </message>
    <message>
        <source>it is cut short</source>
        <translation>es ist abgeschnitten</translation>
    </message>
    <message>
        <source>its compressed data is damaged</source>
        <translation>seine komprimierten Daten sind beschädigt</translation>
    </message>
    <message>
        <source>it is compressed more than once</source>
        <translation>es ist mehr als einmal komprimiert</translation>
    </message>
    <message>
        <source>its list of files is damaged</source>
        <translation>seine Dateiliste ist beschädigt</translation>
    </message>
    <message>
        <source>its list of files is packed in a way this program does not read</source>
        <translation>seine Dateiliste ist auf eine Weise gepackt, die dieses Programm nicht liest</translation>
    </message>
    <message>
        <source>it is cut short: its list of files lies beyond its end</source>
        <translation>es ist abgeschnitten: seine Dateiliste liegt hinter seinem Ende</translation>
    </message>
    <message>
        <source>its PPMd compression needs more than %1 MiB of memory</source>
        <translation>seine PPMd-Komprimierung braucht mehr als %1 MiB Speicher</translation>
    </message>
    <message>
        <source>its list of files is larger than %1 MiB</source>
        <translation>seine Dateiliste ist größer als %1 MiB</translation>
    </message>
    <message>
        <source>its list of files is encrypted, and encrypted archives are not unpacked</source>
        <translation>seine Dateiliste ist verschlüsselt, und verschlüsselte Archive werden nicht entpackt</translation>
    </message>
    <message>
        <source>it needs a dictionary larger than %1 MiB to unpack, more than xz -9 uses</source>
        <translation>es braucht zum Entpacken ein Wörterbuch von mehr als %1 MiB, mehr als xz -9 verwendet</translation>
    </message>
</context>
<context>
    <name>launchwright::ArchiveUnpack</name>
    <message>
        <source>The archive %1 holds an entry that leads outside its folder: %2</source>
        <translation>Das Archiv %1 enthält einen Eintrag, der aus seinem Ordner hinausführt: %2</translation>
    </message>
    <message>
        <source>The archive %1 holds an encrypted entry, which is not unpacked: %2</source>
        <translation>Das Archiv %1 enthält einen verschlüsselten Eintrag, der nicht entpackt wird: %2</translation>
    </message>
    <message>
        <source>Skipped %1: device nodes, pipes and sockets are not unpacked.</source>
        <translation>%1 übersprungen: Gerätedateien, Pipes und Sockets werden nicht entpackt.</translation>
    </message>
    <message>
        <source>Cannot unpack the archive %1: %2.</source>
        <translation>Das Archiv %1 kann nicht entpackt werden: %2.</translation>
    </message>
    <message>
        <source>Cannot unpack %1 from the archive %2: %3.</source>
        <translation>%1 kann nicht aus dem Archiv %2 entpackt werden: %3.</translation>
    </message>
    <message>
        <source>The archive %1 changed while it was read: %2 lies outside its top folder</source>
        <translation>Das Archiv %1 hat sich beim Lesen geändert: %2 liegt außerhalb seines obersten Ordners</translation>
    </message>
    <message>
        <source>The archive %1 holds an entry that lies beyond a link or a file: %2</source>
        <translation>Das Archiv %1 enthält einen Eintrag, der hinter einer Verknüpfung oder einer Datei liegt: %2</translation>
    </message>
    <message>
        <source>The archive %1 unpacks to more than %2 GiB; it was not unpacked.</source>
        <translation>Das Archiv %1 ergibt entpackt mehr als %2 GiB; es wurde nicht entpackt.</translation>
    </message>
    <message>
        <source>The archive %1 unpacks to more than %2 times its own size, as an archive bomb does; it was not unpacked.</source>
        <translation>Das Archiv %1 ergibt entpackt mehr als das %2-Fache seiner eigenen Größe, wie es eine Archivbombe tut; es wurde nicht entpackt.</translation>
    </message>
    <message>
        <source>Skipped the link %1: it points to %2, outside the program&apos;s folder.</source>
        <translation>Verknüpfung %1 übersprungen: sie zeigt auf %2, außerhalb des Programmordners.</translation>
    </message>
    <message>
        <source>The archive %1 holds a hard link that leads outside its folder: %2</source>
        <translation>Das Archiv %1 enthält eine harte Verknüpfung, die aus seinem Ordner hinausführt: %2</translation>
    </message>
    <message>
        <source>The archive %1 holds a hard link to a file it did not unpack before: %2</source>
        <translation>Das Archiv %1 enthält eine harte Verknüpfung auf eine Datei, die es nicht zuvor entpackt hat: %2</translation>
    </message>
    <message>
        <source>Skipped the link %1: it leads outside the program&apos;s folder.</source>
        <translation>Verknüpfung %1 übersprungen: sie führt aus dem Programmordner hinaus.</translation>
    </message>
    <message>
        <source>Cannot unpack the archive %1: it is not a regular file.</source>
        <translation>Das Archiv %1 kann nicht entpackt werden: es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>The archive %1 holds two entries named %2</source>
        <translation>Das Archiv %1 enthält zwei Einträge namens %2</translation>
    </message>
    <message>
        <source>The archive %1 holds links that take too long to follow; it was not unpacked.</source>
        <translation>Das Archiv %1 enthält Verknüpfungen, deren Verfolgung zu lange dauert; es wurde nicht entpackt.</translation>
    </message>
    <message>
        <source>Skipped the link %1: it leads to nothing inside the program&apos;s folder.</source>
        <translation>Verknüpfung %1 übersprungen: sie führt zu nichts innerhalb des Programmordners.</translation>
    </message>
    <message>
        <source>The folder unpacked as %1 was replaced by something else while the run used it; nothing was done through what took its place.</source>
        <translation>Der als %1 entpackte Ordner wurde während des Laufs durch etwas anderes ersetzt; über das, was an seine Stelle trat, wurde nichts getan.</translation>
    </message>
</context>
<context>
    <name>launchwright::Cli</name>
    <message>
        <source>Deploys a program into a folder named after it and adds it to the application menu.</source>
        <translation>Stellt ein Programm in einem nach ihm benannten Ordner bereit und fügt es dem Anwendungsmenü hinzu.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Weitere Informationen erhalten Sie mit „%1 --help“.</translation>
    </message>
    <message>
        <source>Did you mean --%1?</source>
        <translation>Meinten Sie --%1?</translation>
    </message>
    <message>
        <source>required unless the program is an AppImage that gives one</source>
        <translation>erforderlich, außer das Programm ist ein AppImage, das eines angibt</translation>
    </message>
    <message>
        <source>required</source>
        <translation>erforderlich</translation>
    </message>
    <message>
        <source>The application&apos;s name; it also names the deployment folder and the launcher (%1).</source>
        <translation>Der Name der Anwendung; er benennt auch den Bereitstellungsordner und den Starter (%1).</translation>
    </message>
    <message>
        <source>The program to deploy: a compiled executable, an executable script or an AppImage, whose own name, descriptions, categories, keywords and icon fill the options not given (required).</source>
        <translation>Das bereitzustellende Programm: eine kompilierte ausführbare Datei, ein ausführbares Skript oder ein AppImage, dessen eigener Name, Beschreibungen, Kategorien, Stichwörter und Symbol die nicht angegebenen Optionen füllen (erforderlich).</translation>
    </message>
    <message>
        <source>The program to deploy: a compiled executable or an executable script (required). This build does not read AppImages&apos; own names and icons.</source>
        <translation>Das bereitzustellende Programm: eine kompilierte ausführbare Datei oder ein ausführbares Skript (erforderlich). Diese Ausgabe des Programms liest keine eigenen Namen und Symbole von AppImages.</translation>
    </message>
    <message>
        <source>Its icon: PNG, SVG, XPM or ICO (%1).</source>
        <translation>Sein Symbol: PNG, SVG, XPM oder ICO (%1).</translation>
    </message>
    <message>
        <source>The generic name shown in the menu (default: the name).</source>
        <translation>Der allgemeine Name, der im Menü erscheint (Vorgabe: der Name).</translation>
    </message>
    <message>
        <source>The description (default: &quot;Launch NAME.&quot;).</source>
        <translation>Die Beschreibung (Vorgabe: „Launch NAME.“).</translation>
    </message>
    <message>
        <source>The folder the deployment folder is made in (default: HOME).</source>
        <translation>Der Ordner, in dem der Bereitstellungsordner angelegt wird (Vorgabe: HOME).</translation>
    </message>
    <message>
        <source>Menu categories, separated by &apos;;&apos; (default: %1).</source>
        <translation>Menükategorien, getrennt durch „;“ (Vorgabe: %1).</translation>
    </message>
    <message>
        <source>Search keywords, separated by &apos;;&apos;.</source>
        <translation>Stichwörter für die Suche, getrennt durch „;“.</translation>
    </message>
    <message>
        <source>Run the program in a terminal.</source>
        <translation>Das Programm in einem Terminal starten.</translation>
    </message>
    <message>
        <source>A support folder copied whole next to the program; repeat for more.</source>
        <translation>Ein Zusatzordner, der vollständig neben das Programm kopiert wird; für weitere wiederholen.</translation>
    </message>
    <message>
        <source>Write into a deployment folder that already holds files, replacing matching ones; a support folder that is replaced goes to the Trash.</source>
        <translation>In einen Bereitstellungsordner schreiben, der bereits Dateien enthält, und gleichnamige überschreiben; ein ersetzter Zusatzordner wandert in den Papierkorb.</translation>
    </message>
    <message>
        <source>Start the deployed program once as a check.</source>
        <translation>Das bereitgestellte Programm zur Prüfung einmal starten.</translation>
    </message>
    <message>
        <source>Run the checks and print the plan: what would be copied, and replaced or moved to the Trash; change nothing.</source>
        <translation>Die Prüfungen ausführen und den Plan ausgeben: was kopiert und was ersetzt oder in den Papierkorb verschoben würde; nichts ändern.</translation>
    </message>
    <message>
        <source>Print one JSON object at the end instead of the log lines.</source>
        <translation>Am Ende ein JSON-Objekt statt der Protokollzeilen ausgeben.</translation>
    </message>
    <message>
        <source>Print neither log lines nor a progress bar; failures still go to standard error.</source>
        <translation>Weder Protokollzeilen noch einen Fortschrittsbalken ausgeben; Fehler gehen weiterhin in die Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>Take the profile from a desktop launcher, such as one this program wrote, to deploy the application again; the options given beside it win.</source>
        <translation>Das Profil aus einem Starter übernehmen, etwa einem, den dieses Programm geschrieben hat, um die Anwendung erneut bereitzustellen; daneben angegebene Optionen haben Vorrang.</translation>
    </message>
    <message>
        <source>Unknown command &apos;%1&apos;.</source>
        <translation>Unbekannter Befehl „%1“.</translation>
    </message>
    <message>
        <source>Did you mean %1?</source>
        <translation>Meinten Sie %1?</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>Option --%1 given twice.</source>
        <translation>Option --%1 wurde zweimal angegeben.</translation>
    </message>
    <message>
        <source>Missing option --binary.</source>
        <translation>Option --binary fehlt.</translation>
    </message>
    <message>
        <source>Would copy: %1 -&gt; %2</source>
        <translation>Würde kopieren: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Would replace: %1 (the one there goes to the Trash)</source>
        <translation>Würde ersetzen: %1 (das Vorhandene wandert in den Papierkorb)</translation>
    </message>
    <message>
        <source>Would replace: %1</source>
        <translation>Würde ersetzen: %1</translation>
    </message>
    <message>
        <source>Dry run: nothing was changed.</source>
        <translation>Probelauf: Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Missing option --name.</source>
        <translation>Option --name fehlt.</translation>
    </message>
    <message>
        <source>Missing option --icon.</source>
        <translation>Option --icon fehlt.</translation>
    </message>
    <message>
        <source>Missing option --icon (the AppImage gives none: %1).</source>
        <translation>Option --icon fehlt (das AppImage liefert keines: %1).</translation>
    </message>
    <message>
        <source>command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>Missing option --binary: the launcher names the deployed copy, not a program to deploy; --binary gives the new program.</source>
        <translation>Option --binary fehlt: der Starter nennt die bereitgestellte Kopie, kein Programm zum Bereitstellen; --binary gibt das neue Programm an.</translation>
    </message>
    <message>
        <source>The class of the program&apos;s windows (X11 WM_CLASS, Wayland app id), written as StartupWMClass so the taskbar shows the launcher&apos;s icon (default: the program&apos;s own entry, else what --launch sees on X11).</source>
        <translation>Die Klasse der Fenster des Programms (X11 WM_CLASS, Wayland-App-ID), als StartupWMClass geschrieben, damit die Taskleiste das Symbol des Starters zeigt (Vorgabe: der eigene Eintrag des Programms, sonst was --launch unter X11 sieht).</translation>
    </message>
    <message>
        <source>The document types the program opens, separated by &apos;;&apos;, so it is offered in &quot;Open with&quot; (default: the program&apos;s own entry).</source>
        <translation>Die Dokumenttypen, die das Programm öffnet, getrennt durch &apos;;&apos;, damit es unter „Öffnen mit“ angeboten wird (Vorgabe: der eigene Eintrag des Programms).</translation>
    </message>
    <message>
        <source>Offer the program for no document types, whatever its own entry declares.</source>
        <translation>Das Programm für keine Dokumenttypen anbieten, was auch immer sein eigener Eintrag angibt.</translation>
    </message>
    <message>
        <source>Options --mime-types and --no-mime-types exclude each other.</source>
        <translation>Die Optionen --mime-types und --no-mime-types schließen einander aus.</translation>
    </message>
    <message>
        <source>A downloaded program: its folder, or an archive (.tar.gz, .tar.xz, .tar.bz2, .tar.zst, .zip, .7z) that is unpacked into the deployment folder. The program inside, its name, descriptions, categories and icon fill the options not given; with it, --binary RELATIVE/PATH chooses the program when several fit.</source>
        <translation>Ein heruntergeladenes Programm: sein Ordner oder ein Archiv (.tar.gz, .tar.xz, .tar.bz2, .tar.zst, .zip, .7z), das in den Bereitstellungsordner entpackt wird. Das Programm darin, sein Name, Beschreibungen, Kategorien und Symbol füllen die nicht angegebenen Optionen; damit wählt --binary RELATIVER/PFAD das Programm, wenn mehrere passen.</translation>
    </message>
    <message>
        <source>A downloaded program&apos;s folder: the program inside, its name, descriptions, categories and icon fill the options not given; with it, --binary RELATIVE/PATH chooses the program when several fit. This build does not read archives (it was built without libarchive).</source>
        <translation>Der Ordner eines heruntergeladenen Programms: das Programm darin, sein Name, Beschreibungen, Kategorien und Symbol füllen die nicht angegebenen Optionen; damit wählt --binary RELATIVER/PFAD das Programm, wenn mehrere passen. Diese Ausgabe liest keine Archive (sie wurde ohne libarchive gebaut).</translation>
    </message>
    <message>
        <source>Options --from and --from-launcher cannot be used together.</source>
        <translation>Die Optionen --from und --from-launcher können nicht zusammen verwendet werden.</translation>
    </message>
    <message>
        <source>Option --from takes a program folder or an archive: %1</source>
        <translation>Option --from nimmt einen Programmordner oder ein Archiv: %1</translation>
    </message>
    <message>
        <source>Several programs in %1 could be the one to start: %2
Choose one with --binary RELATIVE/PATH.</source>
        <translation>Mehrere Programme in %1 kommen als das zu startende in Frage: %2
Wählen Sie eines mit --binary RELATIVER/PFAD.</translation>
    </message>
    <message>
        <source>
Exit status:
  0    Deployed (with --dry-run: the checks passed).
  1    The deployment was refused or failed; the message is on standard error.
  2    The command line was wrong.
  130  Stopped by Ctrl+C at the next safe point (129 for SIGHUP, 143 for SIGTERM).

Example:
  launchwright-cli deploy --name &quot;My Tool&quot; --binary build/mytool --icon art/mytool.svg \
      --support build/assets --parent ~/Apps --overwrite

See man launchwright-cli.
</source>
        <translation>
Exit-Status:
  0    Bereitgestellt (mit --dry-run: die Prüfungen waren erfolgreich).
  1    Die Bereitstellung wurde abgelehnt oder ist fehlgeschlagen; die Meldung
       steht in der Standardfehlerausgabe.
  2    Die Befehlszeile war falsch.
  130  Mit Strg+C am nächsten sicheren Punkt abgebrochen (129 bei SIGHUP,
       143 bei SIGTERM).

Beispiel:
  launchwright-cli deploy --name &quot;My Tool&quot; --binary build/mytool --icon art/mytool.svg \
      --support build/assets --parent ~/Apps --overwrite

Siehe man launchwright-cli.
</translation>
    </message>
    <message numerus="yes">
        <source>Would unpack: %1 -&gt; %2 (%n entries, %3)</source>
        <translation>
            <numerusform>Würde entpacken: %1 -&gt; %2 (%n Eintrag, %3)</numerusform>
            <numerusform>Würde entpacken: %1 -&gt; %2 (%n Einträge, %3)</numerusform>
        </translation>
    </message>
    <message>
        <source>Also put a link to the program, named like its file, into ~/.local/bin, so that a command-line tool runs by its name; refused when a command of that name is already on PATH.</source>
        <translation>Außerdem eine Verknüpfung zum Programm, benannt wie seine Datei, in ~/.local/bin anlegen, damit ein Kommandozeilenwerkzeug unter seinem Namen läuft; abgelehnt, wenn ein Befehl dieses Namens schon in PATH steht.</translation>
    </message>
    <message>
        <source>Would link: %1 -&gt; %2</source>
        <translation>Würde verknüpfen: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Deploy a program and add it to the application menu (the command run when none is given).</source>
        <translation>Ein Programm bereitstellen und ins Anwendungsmenü aufnehmen (der Befehl, wenn keiner angegeben ist).</translation>
    </message>
    <message>
        <source>List the applications deployed with Launchwright.</source>
        <translation>Die mit Launchwright bereitgestellten Anwendungen auflisten.</translation>
    </message>
    <message>
        <source>Move a deployed application&apos;s folder, command link and launcher to the Trash.</source>
        <translation>Ordner, Befehlsverknüpfung und Starter einer bereitgestellten Anwendung in den Papierkorb verschieben.</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Befehle:</translation>
    </message>
    <message>
        <source>This build:</source>
        <translation>Dieser Build:</translation>
    </message>
    <message>
        <source>reads and unpacks archives (tar with gzip, xz, bzip2 or zstd, zip, 7z);</source>
        <translation>liest und entpackt Archive (tar mit gzip, xz, bzip2 oder zstd, zip, 7z);</translation>
    </message>
    <message>
        <source>takes program folders, not archives (built without libarchive);</source>
        <translation>nimmt Programmordner, keine Archive (ohne libarchive gebaut);</translation>
    </message>
    <message>
        <source>reads an AppImage&apos;s own desktop entry and icon.</source>
        <translation>liest den eigenen Desktop-Eintrag und das Symbol eines AppImage.</translation>
    </message>
    <message>
        <source>deploys AppImages without reading their own entry (built without libsquashfs).</source>
        <translation>stellt AppImages bereit, ohne ihren eigenen Eintrag zu lesen (ohne libsquashfs gebaut).</translation>
    </message>
    <message>
        <source>One of the commands below (each has its own --help).</source>
        <translation>Einer der Befehle unten (jeder hat eine eigene --help).</translation>
    </message>
    <message>
        <source>Missing command; the commands are: %1.</source>
        <translation>Befehl fehlt; die Befehle sind: %1.</translation>
    </message>
</context>
<context>
    <name>launchwright::CommandLine</name>
    <message>
        <source>Try &apos;%1 %2 --help&apos; for more information.</source>
        <translation>Weitere Informationen erhalten Sie mit „%1 %2 --help“.</translation>
    </message>
    <message>
        <source>%1: cannot write to standard output: %2</source>
        <translation>%1: in die Standardausgabe kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>launchwright::CommandLink</name>
    <message>
        <source>HOME is empty, so there is no home folder for the command.</source>
        <translation>HOME ist leer, daher gibt es keinen persönlichen Ordner für den Befehl.</translation>
    </message>
    <message>
        <source>The home folder &quot;%1&quot; cannot hold the command: it must be an absolute path other than &quot;/&quot;.</source>
        <translation>Der persönliche Ordner „%1“ kann den Befehl nicht aufnehmen: er muss ein absoluter Pfad außer „/“ sein.</translation>
    </message>
    <message>
        <source>%1 appeared while the command was linked; it was left as it is and no link was made.</source>
        <translation>%1 ist entstanden, während der Befehl verknüpft wurde; es bleibt, wie es ist, und keine Verknüpfung wurde angelegt.</translation>
    </message>
</context>
<context>
    <name>launchwright::DeployError</name>
    <message>
        <source>Deployment stopped before it finished.</source>
        <translation>Bereitstellung wurde vor dem Ende abgebrochen.</translation>
    </message>
</context>
<context>
    <name>launchwright::Deployment</name>
    <message>
        <source>Enable overwrite to replace it.</source>
        <translation>Aktivieren Sie das Überschreiben, um ihn zu ersetzen.</translation>
    </message>
    <message>
        <source>Moved previous support folder to the Trash: %1</source>
        <translation>Bisherigen Zusatzordner in den Papierkorb verschoben: %1</translation>
    </message>
    <message>
        <source>Copying support folder: %1</source>
        <translation>Zusatzordner wird kopiert: %1</translation>
    </message>
    <message>
        <source>Binary is inside support folder %1: %2</source>
        <translation>Programm liegt im Zusatzordner %1: %2</translation>
    </message>
    <message>
        <source>Copying binary: %1</source>
        <translation>Programm wird kopiert: %1</translation>
    </message>
    <message>
        <source>Copying icon: %1</source>
        <translation>Symbol wird kopiert: %1</translation>
    </message>
    <message>
        <source>No support folders selected.</source>
        <translation>Keine Zusatzordner ausgewählt.</translation>
    </message>
    <message>
        <source>Executable permission added to deployed binary.</source>
        <translation>Ausführungsrecht für das bereitgestellte Programm gesetzt.</translation>
    </message>
    <message>
        <source>Binary already has executable permission.</source>
        <translation>Programm hat bereits das Ausführungsrecht.</translation>
    </message>
    <message>
        <source>Launching application for verification...</source>
        <translation>Anwendung wird zur Prüfung gestartet ...</translation>
    </message>
    <message>
        <source>Launch verification failed: %1</source>
        <translation>Prüfstart fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Application launch command completed.</source>
        <translation>Startbefehl der Anwendung ausgeführt.</translation>
    </message>
    <message>
        <source>Shortcut generated successfully.

Application: %1
Launcher: %2</source>
        <translation>Starter erfolgreich erzeugt.

Anwendung: %1
Starter: %2</translation>
    </message>
    <message>
        <source>Removed a file left by an interrupted run: %1</source>
        <translation>Von einem abgebrochenen Lauf zurückgelassene Datei entfernt: %1</translation>
    </message>
    <message numerus="yes">
        <source>Copying %n support folder(s)...</source>
        <translation>
            <numerusform>%n Zusatzordner wird kopiert ...</numerusform>
            <numerusform>%n Zusatzordner werden kopiert ...</numerusform>
        </translation>
    </message>
    <message>
        <source>Window class not learned: no X11 display to read the program&apos;s window from; give it as the window class if the taskbar needs it.</source>
        <translation>Fensterklasse nicht ermittelt: keine X11-Anzeige, von der das Fenster des Programms gelesen werden kann; geben Sie sie als Fensterklasse an, falls die Taskleiste sie braucht.</translation>
    </message>
    <message>
        <source>Window class not learned: this build cannot read X11 windows.</source>
        <translation>Fensterklasse nicht ermittelt: dieser Build kann keine X11-Fenster lesen.</translation>
    </message>
    <message numerus="yes">
        <source>Window class not learned: no X11 window of the program appeared within %n second(s).</source>
        <translation>
            <numerusform>Fensterklasse nicht ermittelt: innerhalb von %n Sekunde erschien kein X11-Fenster des Programms.</numerusform>
            <numerusform>Fensterklasse nicht ermittelt: innerhalb von %n Sekunden erschien kein X11-Fenster des Programms.</numerusform>
        </translation>
    </message>
    <message>
        <source>Unpacking archive: %1</source>
        <translation>Archiv wird entpackt: %1</translation>
    </message>
    <message>
        <source>Removed the folder this run made: %1</source>
        <translation>Den von diesem Lauf angelegten Ordner entfernt: %1</translation>
    </message>
    <message>
        <source>Moved a folder left by an interrupted unpacking to the Trash: %1</source>
        <translation>Einen von einem unterbrochenen Entpacken zurückgelassenen Ordner in den Papierkorb verschoben: %1</translation>
    </message>
    <message>
        <source>Window class not learned: a window claims to be the program&apos;s, but the X server names another process as its maker.</source>
        <translation>Fensterklasse nicht ermittelt: ein Fenster gibt sich als das des Programms aus, doch der X-Server nennt einen anderen Prozess als seinen Urheber.</translation>
    </message>
    <message>
        <source>The X server cannot tell which process made the program&apos;s window (it has no X-Resource extension); its class is taken on the window&apos;s own word.</source>
        <translation>Der X-Server kann nicht sagen, welcher Prozess das Fenster des Programms erzeugt hat (ihm fehlt die Erweiterung X-Resource); seine Klasse wird auf die eigene Angabe des Fensters hin übernommen.</translation>
    </message>
    <message>
        <source>The X server knows no process of the client that made the program&apos;s window; its class is taken on the window&apos;s own word.</source>
        <translation>Der X-Server kennt keinen Prozess des Clients, der das Fenster des Programms erzeugt hat; seine Klasse wird auf die eigene Angabe des Fensters hin übernommen.</translation>
    </message>
    <message numerus="yes">
        <source>Window class not learned: the X11 display did not answer within %n second(s).</source>
        <translation>
            <numerusform>Fensterklasse nicht ermittelt: die X11-Anzeige hat nicht innerhalb von %n Sekunde geantwortet.</numerusform>
            <numerusform>Fensterklasse nicht ermittelt: die X11-Anzeige hat nicht innerhalb von %n Sekunden geantwortet.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Window class not learned: the program&apos;s window gives a class longer than %n byte(s).</source>
        <translation>
            <numerusform>Fensterklasse nicht ermittelt: das Fenster des Programms gibt eine Klasse an, die länger als %n Byte ist.</numerusform>
            <numerusform>Fensterklasse nicht ermittelt: das Fenster des Programms gibt eine Klasse an, die länger als %n Byte ist.</numerusform>
        </translation>
    </message>
    <message>
        <source>The command was not linked: %1
The application was deployed in %2, with its launcher %3.</source>
        <translation>Der Befehl wurde nicht verknüpft: %1
Die Anwendung wurde in %2 bereitgestellt, mit ihrem Starter %3.</translation>
    </message>
    <message>
        <source>Command linked: %1 -&gt; %2</source>
        <translation>Befehl verknüpft: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Shortcut generated successfully.

Application: %1
Launcher: %2
Command: %3</source>
        <translation>Starter erfolgreich erzeugt.

Anwendung: %1
Starter: %2
Befehl: %3</translation>
    </message>
</context>
<context>
    <name>launchwright::DeploymentPlan</name>
    <message>
        <source>Enable overwrite to replace matching files.</source>
        <translation>Aktivieren Sie das Überschreiben, um gleichnamige Dateien zu ersetzen.</translation>
    </message>
    <message>
        <source>Application name is too long: its launcher file name would have %1 bytes, more than the %2 a file name may have.</source>
        <translation>Der Anwendungsname ist zu lang: der Dateiname seines Starters hätte %1 Bytes, mehr als die %2, die ein Dateiname haben darf.</translation>
    </message>
    <message>
        <source>Cannot make the launcher folder: %1 is in the way and is not a folder.</source>
        <translation>Der Starterordner kann nicht angelegt werden: %1 steht im Weg und ist kein Ordner.</translation>
    </message>
    <message>
        <source>HOME is empty, so there is no home folder for the desktop launcher.</source>
        <translation>HOME ist leer, daher gibt es keinen persönlichen Ordner für den Starter.</translation>
    </message>
    <message>
        <source>The home folder &quot;%1&quot; cannot hold the desktop launcher: it must be an absolute path other than &quot;/&quot;.</source>
        <translation>Der persönliche Ordner „%1“ kann den Starter nicht aufnehmen: er muss ein absoluter Pfad außer „/“ sein.</translation>
    </message>
    <message>
        <source>The home folder %1 does not exist, so there is no place for the desktop launcher.</source>
        <translation>Der persönliche Ordner %1 existiert nicht, daher gibt es keinen Platz für den Starter.</translation>
    </message>
    <message>
        <source>Cannot write the desktop launcher: %1 is %2, not a regular file.</source>
        <translation>Der Starter kann nicht geschrieben werden: %1 ist %2, keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Cannot deploy into %1: it is the home folder or a folder that holds it.</source>
        <translation>In %1 kann nicht bereitgestellt werden: er ist der persönliche Ordner oder ein Ordner, der ihn enthält.</translation>
    </message>
    <message>
        <source>Cannot deploy into %1: it is the Trash, lies inside it or holds it.</source>
        <translation>In %1 kann nicht bereitgestellt werden: er ist der Papierkorb, liegt darin oder enthält ihn.</translation>
    </message>
    <message>
        <source>Cannot deploy into %1: it is the launcher folder %2, lies inside it or holds it.</source>
        <translation>In %1 kann nicht bereitgestellt werden: er ist der Starterordner %2, liegt darin oder enthält ihn.</translation>
    </message>
    <message>
        <source>Binary %1 would lead outside the deployment folder: the link %2 points to %3</source>
        <translation>Programm %1 würde aus dem Bereitstellungsordner hinausführen: die Verknüpfung %2 zeigt auf %3</translation>
    </message>
    <message>
        <source>Validating project configuration...</source>
        <translation>Projektkonfiguration wird geprüft ...</translation>
    </message>
    <message>
        <source>Profile filled from AppImage: %1</source>
        <translation>Profil aus dem AppImage übernommen: %1</translation>
    </message>
    <message>
        <source>Application name is required.</source>
        <translation>Ein Anwendungsname ist erforderlich.</translation>
    </message>
    <message>
        <source>Binary cannot be used: its name is not valid UTF-8: %1</source>
        <translation>Programm kann nicht verwendet werden: sein Name ist kein gültiges UTF-8: %1</translation>
    </message>
    <message>
        <source>Binary not found: %1</source>
        <translation>Programm nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Icon cannot be used: its name is not valid UTF-8: %1</source>
        <translation>Symbol kann nicht verwendet werden: sein Name ist kein gültiges UTF-8: %1</translation>
    </message>
    <message>
        <source>Icon not found: %1</source>
        <translation>Symbol nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Icon must be PNG, SVG, XPM, or ICO.</source>
        <translation>Das Symbol muss PNG, SVG, XPM oder ICO sein.</translation>
    </message>
    <message>
        <source>Support folder cannot be used: its name is not valid UTF-8: %1</source>
        <translation>Zusatzordner kann nicht verwendet werden: sein Name ist kein gültiges UTF-8: %1</translation>
    </message>
    <message>
        <source>Support folder not found: %1</source>
        <translation>Zusatzordner nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Multiple support folders use the same directory name: %1</source>
        <translation>Mehrere Zusatzordner haben denselben Ordnernamen: %1</translation>
    </message>
    <message>
        <source>Parent folder cannot be used: its name is not valid UTF-8: %1</source>
        <translation>Übergeordneter Ordner kann nicht verwendet werden: sein Name ist kein gültiges UTF-8: %1</translation>
    </message>
    <message>
        <source>Target application directory: %1</source>
        <translation>Zielordner der Anwendung: %1</translation>
    </message>
    <message>
        <source>Desktop launcher: %1</source>
        <translation>Starter: %1</translation>
    </message>
    <message>
        <source>Target directory is not empty: %1</source>
        <translation>Zielordner ist nicht leer: %1</translation>
    </message>
    <message>
        <source>Cannot copy the binary over %1: %2</source>
        <translation>Das Programm kann nicht kopiert werden, weil an seiner Stelle %1 steht: %2</translation>
    </message>
    <message>
        <source>Cannot copy the icon over %1: %2</source>
        <translation>Das Symbol kann nicht kopiert werden, weil an seiner Stelle %1 steht: %2</translation>
    </message>
    <message>
        <source>Support folders must be outside the deployment directory: %1</source>
        <translation>Zusatzordner müssen außerhalb des Bereitstellungsordners liegen: %1</translation>
    </message>
    <message>
        <source>The home folder %1 cannot hold the desktop launcher: its name is not valid UTF-8.</source>
        <translation>Der persönliche Ordner %1 kann den Starter nicht aufnehmen: sein Name ist kein gültiges UTF-8.</translation>
    </message>
    <message>
        <source>Cannot deploy %1: its launcher %2 is that of another application, %3, deployed in %4. Choose another name.</source>
        <translation>%1 kann nicht bereitgestellt werden: sein Starter %2 gehört zu einer anderen Anwendung, %3, bereitgestellt in %4. Wählen Sie einen anderen Namen.</translation>
    </message>
    <message>
        <source>The launcher %1 is that of %2 deployed in %3; deploying into %4 replaces it.</source>
        <translation>Der Starter %1 gehört zu %2, bereitgestellt in %3; eine Bereitstellung in %4 ersetzt ihn.</translation>
    </message>
    <message>
        <source>An earlier deployment of %1 stays in %2 with its launcher %3: earlier versions kept only ASCII letters in folder names. Remove it when it is no longer needed.</source>
        <translation>Eine frühere Bereitstellung von %1 bleibt in %2 mit ihrem Starter %3: frühere Versionen behielten in Ordnernamen nur ASCII-Buchstaben. Entfernen Sie sie, wenn sie nicht mehr gebraucht wird.</translation>
    </message>
    <message>
        <source>Binary %1 and icon %2 would both be deployed as %3.</source>
        <translation>Programm %1 und Symbol %2 würden beide als %3 bereitgestellt.</translation>
    </message>
    <message>
        <source>Binary %1 and support folder %2 would both be deployed as %3.</source>
        <translation>Programm %1 und Zusatzordner %2 würden beide als %3 bereitgestellt.</translation>
    </message>
    <message>
        <source>Icon %1 and support folder %2 would both be deployed as %3.</source>
        <translation>Symbol %1 und Zusatzordner %2 würden beide als %3 bereitgestellt.</translation>
    </message>
    <message>
        <source>Support folder %1 and support folder %2 would both be deployed as %3.</source>
        <translation>Zusatzordner %1 und Zusatzordner %2 würden beide als %3 bereitgestellt.</translation>
    </message>
    <message>
        <source>Only the listing of %1 was read: damage in its content shows only when it is unpacked.</source>
        <translation>Nur das Inhaltsverzeichnis von %1 wurde gelesen: Schäden an seinem Inhalt zeigen sich erst beim Entpacken.</translation>
    </message>
    <message>
        <source>Press Drop beside Opens to deploy without the document types.</source>
        <translation>Klicken Sie neben „Öffnet“ auf „Weglassen“, um ohne die Dokumenttypen bereitzustellen.</translation>
    </message>
    <message>
        <source>The program&apos;s own entry asks to be started through D-Bus (DBusActivatable); the launcher starts the program directly.</source>
        <translation>Der eigene Eintrag des Programms verlangt den Start über D-Bus (DBusActivatable); der Starter startet das Programm direkt.</translation>
    </message>
    <message>
        <source>The command %1 cannot be linked: its place is the deployment folder %2 or lies in it.</source>
        <translation>Der Befehl %1 kann nicht verknüpft werden: seine Stelle ist der Bereitstellungsordner %2 oder liegt darin.</translation>
    </message>
    <message>
        <source>A command named %1 is already on PATH: %2; no link was made.</source>
        <translation>Ein Befehl namens %1 steht schon in PATH: %2; keine Verknüpfung wurde angelegt.</translation>
    </message>
    <message>
        <source>%1 is already there and is not a link of this deployment; no link was made.</source>
        <translation>%1 ist schon vorhanden und keine Verknüpfung dieser Bereitstellung; keine Verknüpfung wurde angelegt.</translation>
    </message>
    <message>
        <source>Cannot make the folder of the command: %1 is in the way and is not a folder.</source>
        <translation>Der Ordner des Befehls kann nicht angelegt werden: %1 steht im Weg und ist kein Ordner.</translation>
    </message>
    <message>
        <source>Command link: %1</source>
        <translation>Befehlsverknüpfung: %1</translation>
    </message>
    <message>
        <source>%1 is not on PATH: add it to PATH to run %2 by its name.</source>
        <translation>%1 steht nicht in PATH: nehmen Sie es in PATH auf, um %2 unter seinem Namen zu starten.</translation>
    </message>
    <message>
        <source>No icon in the download; the generic program icon is used.</source>
        <translation>Der Download enthält kein Symbol; das allgemeine Programmsymbol wird verwendet.</translation>
    </message>
</context>
<context>
    <name>launchwright::DesktopEntry</name>
    <message>
        <source>Not a desktop entry: %1
%2</source>
        <translation>Kein Starter: %1
%2</translation>
    </message>
    <message>
        <source>It is not plain UTF-8 text.</source>
        <translation>Sie ist kein reiner UTF-8-Text.</translation>
    </message>
    <message>
        <source>Line %1: a group header must be &quot;[Name]&quot;.</source>
        <translation>Zeile %1: ein Gruppenkopf muss „[Name]“ lauten.</translation>
    </message>
    <message>
        <source>Line %1: a group name may not hold brackets.</source>
        <translation>Zeile %1: ein Gruppenname darf keine eckigen Klammern enthalten.</translation>
    </message>
    <message>
        <source>Line %1: the first group must be [Desktop Entry].</source>
        <translation>Zeile %1: die erste Gruppe muss [Desktop Entry] sein.</translation>
    </message>
    <message>
        <source>Line %1: the group [%2] appears twice.</source>
        <translation>Zeile %1: die Gruppe [%2] kommt zweimal vor.</translation>
    </message>
    <message>
        <source>Line %1: it is neither a key, a group header nor a comment.</source>
        <translation>Zeile %1: sie ist weder ein Schlüssel noch ein Gruppenkopf noch ein Kommentar.</translation>
    </message>
    <message>
        <source>Line %1: a key comes before the [Desktop Entry] group.</source>
        <translation>Zeile %1: ein Schlüssel steht vor der Gruppe [Desktop Entry].</translation>
    </message>
    <message>
        <source>Line %1: &quot;%2&quot; is not a valid key.</source>
        <translation>Zeile %1: „%2“ ist kein gültiger Schlüssel.</translation>
    </message>
    <message>
        <source>Line %1: the key %2 appears twice in [%3].</source>
        <translation>Zeile %1: der Schlüssel %2 kommt in [%3] zweimal vor.</translation>
    </message>
    <message>
        <source>It has no [Desktop Entry] group.</source>
        <translation>Sie hat keine Gruppe [Desktop Entry].</translation>
    </message>
</context>
<context>
    <name>launchwright::DownloadForm</name>
    <message>
        <source>%1 holds no program %2.</source>
        <translation>%1 enthält kein Programm %2.</translation>
    </message>
    <message>
        <source>%1 holds no program %2; its programs are: %3</source>
        <translation>%1 enthält kein Programm %2; seine Programme sind: %3</translation>
    </message>
    <message>
        <source>%1 holds no program: no file in it is an executable with an ELF header or a #! line.</source>
        <translation>%1 enthält kein Programm: keine Datei darin ist ausführbar und beginnt mit einem ELF-Kopf oder einer #!-Zeile.</translation>
    </message>
    <message>
        <source>Profile filled from archive: %1</source>
        <translation>Profil aus dem Archiv übernommen: %1</translation>
    </message>
    <message>
        <source>Profile filled from folder: %1</source>
        <translation>Profil aus dem Ordner übernommen: %1</translation>
    </message>
</context>
<context>
    <name>launchwright::ElfExtent</name>
    <message>
        <source>the file ends inside its ELF headers</source>
        <translation>die Datei endet innerhalb ihrer ELF-Köpfe</translation>
    </message>
    <message>
        <source>its ELF %1 entries are too small</source>
        <translation>die Einträge seiner ELF-Struktur (%1) sind zu klein</translation>
    </message>
    <message>
        <source>its ELF %1 lies outside the file</source>
        <translation>seine ELF-Struktur (%1) liegt außerhalb der Datei</translation>
    </message>
    <message>
        <source>an ELF %1 lies outside the file</source>
        <translation>eine ELF-Struktur (%1) liegt außerhalb der Datei</translation>
    </message>
    <message>
        <source>its ELF header names an unknown class or byte order</source>
        <translation>sein ELF-Kopf nennt eine unbekannte Klasse oder Bytereihenfolge</translation>
    </message>
    <message>
        <source>section header table</source>
        <translation>Sektionskopftabelle</translation>
    </message>
    <message>
        <source>its ELF section header table lies outside the file</source>
        <translation>seine ELF-Sektionskopftabelle liegt außerhalb der Datei</translation>
    </message>
    <message>
        <source>program header table</source>
        <translation>Programmkopftabelle</translation>
    </message>
    <message>
        <source>segment</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>section</source>
        <translation>Sektion</translation>
    </message>
</context>
<context>
    <name>launchwright::FileCopy</name>
    <message>
        <source>Not a regular file: %1</source>
        <translation>Keine reguläre Datei: %1</translation>
    </message>
    <message>
        <source>Cannot copy a file onto itself: %1 and %2 are the same file</source>
        <translation>Eine Datei kann nicht auf sich selbst kopiert werden: %1 und %2 sind dieselbe Datei</translation>
    </message>
</context>
<context>
    <name>launchwright::FileKinds</name>
    <message>
        <source>a named pipe</source>
        <translation>eine benannte Pipe</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>eine Spezialdatei</translation>
    </message>
</context>
<context>
    <name>launchwright::GenericIcon</name>
    <message>
        <source>Cannot store the generic program icon in %1: %2</source>
        <translation>Das allgemeine Programmsymbol kann nicht in %1 gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>launchwright::Job</name>
    <message>
        <source>Unexpected internal error.</source>
        <translation>Unerwarteter interner Fehler.</translation>
    </message>
</context>
<context>
    <name>launchwright::LauncherFile</name>
    <message>
        <source>Moved previous launcher to the Trash: %1</source>
        <translation>Bisherigen Starter in den Papierkorb verschoben: %1</translation>
    </message>
    <message>
        <source>Desktop launcher validation failed:</source>
        <translation>Prüfung des Starters fehlgeschlagen:</translation>
    </message>
    <message>
        <source>Cannot make a temporary folder in %1 to check the desktop launcher: %2</source>
        <translation>In %1 kann kein temporärer Ordner zum Prüfen des Starters angelegt werden: %2</translation>
    </message>
    <message>
        <source>Writing desktop launcher...</source>
        <translation>Starter wird geschrieben ...</translation>
    </message>
    <message>
        <source>Desktop launcher validation passed.</source>
        <translation>Prüfung des Starters bestanden.</translation>
    </message>
    <message>
        <source>desktop-file-validate not found; validation skipped.</source>
        <translation>desktop-file-validate nicht gefunden; Prüfung übersprungen.</translation>
    </message>
    <message>
        <source>Application menu database refreshed.</source>
        <translation>Datenbank des Anwendungsmenüs aktualisiert.</translation>
    </message>
    <message>
        <source>Menu refresh returned a warning; launcher was still created.</source>
        <translation>Beim Aktualisieren des Menüs gab es eine Warnung; der Starter wurde trotzdem angelegt.</translation>
    </message>
    <message>
        <source>update-desktop-database not found; menu refresh skipped.</source>
        <translation>update-desktop-database nicht gefunden; das Menü wurde nicht aktualisiert.</translation>
    </message>
    <message>
        <source>desktop-file-validate says: %1</source>
        <translation>desktop-file-validate meldet: %1</translation>
    </message>
    <message>
        <source>Menu refresh failed; launcher was still created: %1</source>
        <translation>Menü aktualisieren ist fehlgeschlagen; der Starter wurde dennoch angelegt: %1</translation>
    </message>
    <message>
        <source>Window class not recorded: %1 cannot be written into the launcher.</source>
        <translation>Fensterklasse nicht eingetragen: %1 kann nicht in den Starter geschrieben werden.</translation>
    </message>
    <message>
        <source>Window class not recorded: the launcher changed meanwhile.</source>
        <translation>Fensterklasse nicht eingetragen: der Starter wurde inzwischen geändert.</translation>
    </message>
    <message>
        <source>Window class recorded: %1</source>
        <translation>Fensterklasse eingetragen: %1</translation>
    </message>
</context>
<context>
    <name>launchwright::LauncherProfile</name>
    <message>
        <source>Not an application launcher: %1
Its Type is not Application.</source>
        <translation>Kein Starter für eine Anwendung: %1
Sein Type ist nicht Application.</translation>
    </message>
    <message>
        <source>Not an application launcher: %1
It has no Name.</source>
        <translation>Kein Starter für eine Anwendung: %1
Ihm fehlt der Eintrag Name.</translation>
    </message>
    <message>
        <source>Profile filled from launcher: %1</source>
        <translation>Profil aus dem Starter übernommen: %1</translation>
    </message>
</context>
<context>
    <name>launchwright::LauncherText</name>
    <message>
        <source>Window class cannot be written into the launcher: %1
It may hold only printable ASCII characters.</source>
        <translation>Die Fensterklasse kann nicht in den Starter geschrieben werden: %1
Sie darf nur druckbare ASCII-Zeichen enthalten.</translation>
    </message>
    <message>
        <source>Too many document types for the launcher: %1; it takes at most %2.</source>
        <translation>Zu viele Dokumenttypen für den Starter: %1; er nimmt höchstens %2 auf.</translation>
    </message>
    <message>
        <source>Document type cannot be written into the launcher: %1
A type is written as type/subtype, each part at most 127 ASCII letters, digits and !#$&amp;^_.+-, starting with a letter or digit.</source>
        <translation>Der Dokumenttyp kann nicht in den Starter geschrieben werden: %1
Ein Typ wird als Typ/Untertyp geschrieben, jeder Teil aus höchstens 127 ASCII-Buchstaben, Ziffern und !#$&amp;^_.+-, beginnend mit einem Buchstaben oder einer Ziffer.</translation>
    </message>
    <message>
        <source>The document types are too long for the launcher: %1 characters; it takes at most %2.</source>
        <translation>Die Dokumenttypen sind zu lang für den Starter: %1 Zeichen; er nimmt höchstens %2 auf.</translation>
    </message>
</context>
<context>
    <name>launchwright::ListCommand</name>
    <message>
        <source>The command.</source>
        <translation>Der Befehl.</translation>
    </message>
    <message>
        <source>Print one JSON array with an object for each application.</source>
        <translation>Ein JSON-Array mit einem Objekt je Anwendung ausgeben.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>deployment folder missing</source>
        <translation>Bereitstellungsordner fehlt</translation>
    </message>
    <message>
        <source>program missing</source>
        <translation>Programm fehlt</translation>
    </message>
    <message>
        <source>Lists the applications deployed with Launchwright, one a line: name, deployment folder and launcher, separated by tabs, then what is missing, if anything, and the command linked in ~/.local/bin, if any. The launchers are the record: nothing else is stored.</source>
        <translation>Listet die mit Launchwright bereitgestellten Anwendungen auf, eine je Zeile: Name, Bereitstellungsordner und Starter, getrennt durch Tabulatoren, danach, was gegebenenfalls fehlt, und der in ~/.local/bin verknüpfte Befehl, falls vorhanden. Die Starter sind der Nachweis: sonst wird nichts gespeichert.</translation>
    </message>
    <message>
        <source>command: %1</source>
        <translation>Befehl: %1</translation>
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
    <message>
        <source>Refused</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Failed at %p%</source>
        <translation>Fehlgeschlagen bei %p%</translation>
    </message>
    <message>
        <source>No document types</source>
        <translation>Keine Dokumenttypen</translation>
    </message>
    <message>
        <source>Choose the Program</source>
        <translation>Programm auswählen</translation>
    </message>
    <message>
        <source>Several programs in %1 could be the one to start. Which one does the menu entry start?</source>
        <translation>Mehrere Programme in %1 kommen als das zu startende in Frage. Welches startet der Menüeintrag?</translation>
    </message>
    <message>
        <source>Download Not Read</source>
        <translation>Download nicht gelesen</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 und %n weiterer</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Reading the download %1 (%2)...</source>
        <translation>Download %1 (%2) wird gelesen ...</translation>
    </message>
    <message>
        <source>Reading the download %1...</source>
        <translation>Download %1 wird gelesen ...</translation>
    </message>
    <message>
        <source>Reading %p%</source>
        <translation>Wird gelesen: %p%</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Reading stopped.</source>
        <translation>Lesen abgebrochen.</translation>
    </message>
</context>
<context>
    <name>launchwright::Path</name>
    <message>
        <source>Could not determine the home directory: HOME is not set and the current user has no entry in the user database.</source>
        <translation>Der persönliche Ordner konnte nicht ermittelt werden: HOME ist nicht gesetzt und der aktuelle Benutzer hat keinen Eintrag in der Benutzerdatenbank.</translation>
    </message>
    <message>
        <source>Could not determine the home directory of user &quot;%1&quot;.</source>
        <translation>Der persönliche Ordner des Benutzers „%1“ konnte nicht ermittelt werden.</translation>
    </message>
    <message>
        <source>Cannot resolve %1: the current working directory is not available (%2).</source>
        <translation>%1 kann nicht aufgelöst werden: das aktuelle Arbeitsverzeichnis ist nicht verfügbar (%2).</translation>
    </message>
</context>
<context>
    <name>launchwright::Permissions</name>
    <message>
        <source>Cannot make %1 executable: it is %2, not a regular file.</source>
        <translation>%1 kann nicht ausführbar gemacht werden: es ist %2, keine reguläre Datei.</translation>
    </message>
</context>
<context>
    <name>launchwright::Process</name>
    <message>
        <source>[Output cut: only its first 64 KiB are kept.]</source>
        <translation>[Ausgabe gekürzt: nur die ersten 64 KiB werden behalten.]</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 did not finish within %2 and was stopped.</source>
        <translation>%1 wurde nicht innerhalb von %2 fertig und wurde beendet.</translation>
    </message>
</context>
<context>
    <name>launchwright::ProgramProfile</name>
    <message numerus="yes">
        <source>The folder %1 holds more than %n entries.</source>
        <translation>
            <numerusform>Der Ordner %1 enthält mehr als %n Eintrag.</numerusform>
            <numerusform>Der Ordner %1 enthält mehr als %n Einträge.</numerusform>
        </translation>
    </message>
    <message>
        <source>The icon %1 is larger than 1 MiB; it was not taken.</source>
        <translation>Das Symbol %1 ist größer als 1 MiB; es wurde nicht übernommen.</translation>
    </message>
    <message numerus="yes">
        <source>Reading the folder %1 takes longer than %n seconds.</source>
        <translation>
            <numerusform>Das Lesen des Ordners %1 dauert länger als %n Sekunde.</numerusform>
            <numerusform>Das Lesen des Ordners %1 dauert länger als %n Sekunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>The names in the folder %1 take more than 64 MiB.</source>
        <translation>Die Namen im Ordner %1 belegen mehr als 64 MiB.</translation>
    </message>
</context>
<context>
    <name>launchwright::Removal</name>
    <message>
        <source>Application name is required.</source>
        <translation>Ein Anwendungsname ist erforderlich.</translation>
    </message>
    <message>
        <source>%1 was not written by Launchwright, so it is left alone.</source>
        <translation>%1 wurde nicht von Launchwright geschrieben und bleibt daher unangetastet.</translation>
    </message>
    <message>
        <source>No application named %1 was deployed with Launchwright (looked in %2).</source>
        <translation>Mit Launchwright wurde keine Anwendung namens %1 bereitgestellt (gesucht in %2).</translation>
    </message>
    <message>
        <source>Target application directory: %1</source>
        <translation>Zielordner der Anwendung: %1</translation>
    </message>
    <message>
        <source>Desktop launcher: %1</source>
        <translation>Starter: %1</translation>
    </message>
    <message>
        <source>Refusing to remove %1: its deployment folder %2 is a symbolic link.</source>
        <translation>%1 wird nicht entfernt: sein Bereitstellungsordner %2 ist eine symbolische Verknüpfung.</translation>
    </message>
    <message>
        <source>Refusing to remove %1: its deployment folder %2 is not a folder.</source>
        <translation>%1 wird nicht entfernt: sein Bereitstellungsordner %2 ist kein Ordner.</translation>
    </message>
    <message>
        <source>Moved deployment folder to the Trash: %1</source>
        <translation>Bereitstellungsordner in den Papierkorb verschoben: %1</translation>
    </message>
    <message>
        <source>Deployment folder not found: %1</source>
        <translation>Bereitstellungsordner nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Moved desktop launcher to the Trash: %1</source>
        <translation>Starter in den Papierkorb verschoben: %1</translation>
    </message>
    <message>
        <source>Application menu database refreshed.</source>
        <translation>Datenbank des Anwendungsmenüs aktualisiert.</translation>
    </message>
    <message>
        <source>Menu refresh returned a warning; the launcher was still removed.</source>
        <translation>Beim Aktualisieren des Menüs gab es eine Warnung; der Starter wurde trotzdem entfernt.</translation>
    </message>
    <message>
        <source>update-desktop-database not found; menu refresh skipped.</source>
        <translation>update-desktop-database nicht gefunden; das Menü wurde nicht aktualisiert.</translation>
    </message>
    <message>
        <source>Application removed: %1

Moved to the Trash:
%2</source>
        <translation>Anwendung entfernt: %1

In den Papierkorb verschoben:
%2</translation>
    </message>
    <message>
        <source>Refusing to remove %1: its deployment folder %2 is the home folder or a folder above it.</source>
        <translation>%1 wird nicht entfernt: sein Bereitstellungsordner %2 ist der persönliche Ordner oder ein Ordner darüber.</translation>
    </message>
    <message>
        <source>Refusing to remove %1: its deployment folder %2 lies in the Trash or holds it.</source>
        <translation>%1 wird nicht entfernt: sein Bereitstellungsordner %2 liegt im Papierkorb oder enthält ihn.</translation>
    </message>
    <message>
        <source>Refusing to remove %1: its deployment folder %2 is the launcher folder, lies in it or holds it.</source>
        <translation>%1 wird nicht entfernt: sein Bereitstellungsordner %2 ist der Starterordner, liegt darin oder enthält ihn.</translation>
    </message>
    <message>
        <source>Menu refresh failed; the launcher was still removed: %1</source>
        <translation>Menü aktualisieren ist fehlgeschlagen; der Starter wurde dennoch entfernt: %1</translation>
    </message>
    <message>
        <source>Command link: %1</source>
        <translation>Befehlsverknüpfung: %1</translation>
    </message>
    <message>
        <source>Moved command link to the Trash: %1</source>
        <translation>Befehlsverknüpfung in den Papierkorb verschoben: %1</translation>
    </message>
</context>
<context>
    <name>launchwright::RemoveCommand</name>
    <message>
        <source>The command.</source>
        <translation>Der Befehl.</translation>
    </message>
    <message>
        <source>The application&apos;s name, or its launcher&apos;s file name without &quot;.desktop&quot;, as &quot;list&quot; shows them.</source>
        <translation>Der Name der Anwendung oder der Dateiname ihres Starters ohne „.desktop“, wie „list“ sie anzeigt.</translation>
    </message>
    <message>
        <source>Run the checks and print what would move; change nothing.</source>
        <translation>Die Prüfungen ausführen und ausgeben, was verschoben würde; nichts ändern.</translation>
    </message>
    <message>
        <source>Print one JSON object at the end instead of the log lines.</source>
        <translation>Am Ende ein JSON-Objekt statt der Protokollzeilen ausgeben.</translation>
    </message>
    <message>
        <source>Print no log lines; failures still go to standard error.</source>
        <translation>Keine Protokollzeilen ausgeben; Fehler gehen weiterhin in die Standardfehlerausgabe.</translation>
    </message>
    <message>
        <source>Missing application name.</source>
        <translation>Anwendungsname fehlt.</translation>
    </message>
    <message>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>Would move to the Trash: %1</source>
        <translation>Würde in den Papierkorb verschieben: %1</translation>
    </message>
    <message>
        <source>Dry run: nothing was changed.</source>
        <translation>Probelauf: Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Moves an application deployed with Launchwright to the Trash: its deployment folder, whole, its command link in ~/.local/bin, if it has one, and its launcher; then refreshes the menu. The Trash can put them back.</source>
        <translation>Verschiebt eine mit Launchwright bereitgestellte Anwendung in den Papierkorb: ihren Bereitstellungsordner vollständig, ihre Befehlsverknüpfung in ~/.local/bin, falls vorhanden, und ihren Starter; danach wird das Menü aktualisiert. Aus dem Papierkorb lassen sie sich wiederherstellen.</translation>
    </message>
</context>
<context>
    <name>launchwright::RequestForm</name>
    <message>
        <source>Launch %1.</source>
        <translation>%1 starten.</translation>
    </message>
</context>
<context>
    <name>launchwright::RunLock</name>
    <message>
        <source>Another deployment of %1 is running.</source>
        <translation>Eine andere Bereitstellung von %1 läuft gerade.</translation>
    </message>
    <message>
        <source>There is no folder for the run&apos;s lock: XDG_RUNTIME_DIR and XDG_CACHE_HOME are not set and the home folder &quot;%1&quot; is not an absolute path other than &quot;/&quot;.</source>
        <translation>Es gibt keinen Ordner für die Sperre des Laufs: XDG_RUNTIME_DIR und XDG_CACHE_HOME sind nicht gesetzt, und der persönliche Ordner „%1“ ist kein absoluter Pfad außer „/“.</translation>
    </message>
</context>
<context>
    <name>launchwright::RunOutput</name>
    <message>
        <source>Use --overwrite to replace matching files.</source>
        <translation>Verwenden Sie --overwrite, um gleichnamige Dateien zu ersetzen.</translation>
    </message>
    <message>
        <source>Use --overwrite to replace it.</source>
        <translation>Verwenden Sie --overwrite, um ihn zu ersetzen.</translation>
    </message>
    <message>
        <source>Use --no-mime-types to deploy without the document types.</source>
        <translation>Verwenden Sie --no-mime-types, um ohne die Dokumenttypen bereitzustellen.</translation>
    </message>
</context>
<context>
    <name>launchwright::SmallFile</name>
    <message>
        <source>%1 is %2, not a regular file.</source>
        <translation>%1 ist %2, keine reguläre Datei.</translation>
    </message>
    <message>
        <source>%1 is too large: more than %2 bytes.</source>
        <translation>%1 ist zu groß: mehr als %2 Bytes.</translation>
    </message>
</context>
<context>
    <name>launchwright::SquashfsImage</name>
    <message>
        <source>out of memory</source>
        <translation>nicht genug Speicher</translation>
    </message>
    <message>
        <source>its bytes cannot be read</source>
        <translation>seine Bytes können nicht gelesen werden</translation>
    </message>
    <message>
        <source>its compressed data is damaged</source>
        <translation>seine komprimierten Daten sind beschädigt</translation>
    </message>
    <message>
        <source>it uses a SquashFS feature this program cannot read</source>
        <translation>es verwendet eine SquashFS-Funktion, die dieses Programm nicht lesen kann</translation>
    </message>
    <message>
        <source>it points past its own end</source>
        <translation>es verweist über sein eigenes Ende hinaus</translation>
    </message>
    <message>
        <source>no SquashFS image follows its runtime</source>
        <translation>auf seine Laufzeitumgebung folgt kein SquashFS-Abbild</translation>
    </message>
    <message>
        <source>it is damaged (error %1)</source>
        <translation>es ist beschädigt (Fehler %1)</translation>
    </message>
    <message>
        <source>its SquashFS image cannot be read (%1: %2)</source>
        <translation>sein SquashFS-Abbild kann nicht gelesen werden (%1: %2)</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>a folder in its SquashFS image has more than %1 entries</source>
        <translation>ein Ordner in seinem SquashFS-Abbild hat mehr als %1 Einträge</translation>
    </message>
    <message>
        <source>entry</source>
        <translation>Eintrag</translation>
    </message>
    <message>
        <source>super block</source>
        <translation>Superblock</translation>
    </message>
    <message>
        <source>its SquashFS image is cut short</source>
        <translation>sein SquashFS-Abbild ist abgeschnitten</translation>
    </message>
    <message>
        <source>compressor</source>
        <translation>Kompressor</translation>
    </message>
    <message>
        <source>compressor options</source>
        <translation>Kompressoroptionen</translation>
    </message>
    <message>
        <source>fragment table</source>
        <translation>Fragmenttabelle</translation>
    </message>
    <message>
        <source>links inside its SquashFS image loop at %1</source>
        <translation>Verknüpfungen in seinem SquashFS-Abbild bilden bei %1 eine Schleife</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>its SquashFS %1 lies outside the image</source>
        <translation>seine SquashFS-%1 liegt außerhalb des Abbilds</translation>
    </message>
    <message>
        <source>tables</source>
        <translation>Tabellen</translation>
    </message>
    <message>
        <source>directory table</source>
        <translation>Verzeichnistabelle</translation>
    </message>
    <message>
        <source>inode table</source>
        <translation>Inode-Tabelle</translation>
    </message>
    <message>
        <source>ID table</source>
        <translation>ID-Tabelle</translation>
    </message>
    <message>
        <source>export table</source>
        <translation>Exporttabelle</translation>
    </message>
    <message>
        <source>its SquashFS fragment table has %1 entries, more than this program reads (%2)</source>
        <translation>seine SquashFS-Fragmenttabelle hat %1 Einträge, mehr als dieses Programm liest (%2)</translation>
    </message>
    <message>
        <source>its SquashFS fragment table is damaged</source>
        <translation>seine SquashFS-Fragmenttabelle ist beschädigt</translation>
    </message>
    <message>
        <source>its SquashFS image has no top folder</source>
        <translation>sein SquashFS-Abbild hat keinen obersten Ordner</translation>
    </message>
</context>
<context>
    <name>launchwright::Trash</name>
    <message>
        <source>Could not move %1 to the Trash, so it was left in place.
%2</source>
        <translation>%1 konnte nicht in den Papierkorb verschoben werden und wurde daher an seinem Platz gelassen.
%2</translation>
    </message>
    <message>
        <source>Could not move %1 to the Trash, so it was left in place: the Trash folder %2 belongs to another user.</source>
        <translation>%1 konnte nicht in den Papierkorb verschoben werden und bleibt an seinem Platz: der Papierkorbordner %2 gehört einem anderen Benutzer.</translation>
    </message>
</context>
<context>
    <name>launchwright::TreeCopy</name>
    <message>
        <source>Is %1: only files, folders and links are copied</source>
        <translation>Ist %1: nur Dateien, Ordner und Verknüpfungen werden kopiert</translation>
    </message>
    <message>
        <source>of an unknown kind</source>
        <translation>von unbekannter Art</translation>
    </message>
    <message>
        <source>Is the destination of this copy: a folder is not copied into itself</source>
        <translation>Ist das Ziel dieser Kopie: ein Ordner wird nicht in sich selbst kopiert</translation>
    </message>
    <message>
        <source>Could not copy 1 entry of %1 to %2:</source>
        <translation>1 Eintrag von %1 konnte nicht nach %2 kopiert werden:</translation>
    </message>
    <message>
        <source>Could not copy %1 entries of %2 to %3:</source>
        <translation>%1 Einträge von %2 konnten nicht nach %3 kopiert werden:</translation>
    </message>
</context>
<context>
    <name>launchwright::WindowLayout</name>
    <message>
        <source>Deploy standalone applications into organized folders, generate Linux desktop launchers, repair executable permissions, refresh the application menu, and verify the result.</source>
        <translation>Stellt eigenständige Anwendungen in geordneten Ordnern bereit, erzeugt Starter für das Anwendungsmenü, repariert Ausführungsrechte, aktualisiert das Anwendungsmenü und prüft das Ergebnis.</translation>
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
        <translation>Starter erzeugen</translation>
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
    <message>
        <source>Optional: the window&apos;s class</source>
        <translation>Optional: die Klasse des Fensters</translation>
    </message>
    <message>
        <source>The class (X11 WM_CLASS, Wayland app id) of the program&apos;s windows, so the taskbar shows the launcher&apos;s icon. Left empty, the program&apos;s own entry gives it, or the launch after generation learns it on X11.</source>
        <translation>Die Klasse (X11 WM_CLASS, Wayland-App-ID) der Fenster des Programms, damit die Taskleiste das Symbol des Starters zeigt. Leer gelassen, gibt sie der eigene Eintrag des Programms an, oder der Start nach dem Erzeugen ermittelt sie unter X11.</translation>
    </message>
    <message>
        <source>Drop</source>
        <translation>Weglassen</translation>
    </message>
    <message>
        <source>Do not offer the program in &quot;Open with&quot; for these types.</source>
        <translation>Das Programm unter „Öffnen mit“ nicht für diese Typen anbieten.</translation>
    </message>
    <message>
        <source>Window Class</source>
        <translation>Fensterklasse</translation>
    </message>
    <message>
        <source>Opens</source>
        <translation>Öffnet</translation>
    </message>
    <message>
        <source>Put the command on PATH</source>
        <translation>Befehl in PATH aufnehmen</translation>
    </message>
    <message>
        <source>Link the program into ~/.local/bin, so that it runs by its name in a terminal. Refused when a command of that name is already on PATH.</source>
        <translation>Das Programm in ~/.local/bin verknüpfen, damit es im Terminal unter seinem Namen läuft. Abgelehnt, wenn ein Befehl dieses Namens schon in PATH steht.</translation>
    </message>
</context>
</TS>
