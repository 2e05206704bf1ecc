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
</TS>
