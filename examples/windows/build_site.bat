@echo off
rem Builds the example tea house site (examples\site) on Windows: one velmora run per page, every
rem page from templates\page.tpl with its own content file content\NAME.html, written as NAME.html
rem into the output folder. A page that is up to date is skipped by velmora itself, so running
rem this again after an edit remakes only the pages that changed.
rem
rem   build_site.bat [output folder] [velmora.exe]
rem
rem The output folder defaults to out\site at the top of the repository; velmora.exe is looked
rem up on PATH unless its path is given. Paths with blanks are fine.
setlocal

pushd "%~dp0..\site"
set "SITE=%CD%"
popd
set "OUT=%~1"
if "%OUT%"=="" set "OUT=%~dp0..\..\out\site"
set "VELMORA=velmora.exe"
if not "%~2"=="" set "VELMORA=%~f2"

if not exist "%OUT%\" mkdir "%OUT%"
if not exist "%OUT%\" exit /b 1
rem The output path is also the page's address, which the menu compares with its links: so
rem velmora runs in the output folder and writes each page under its bare name.
pushd "%OUT%"

rem -wl: the menu's headings and its line of opening hours have no link on purpose.
for /f "delims=" %%F in ('dir /b "%SITE%\content\*.html"') do (
  "%VELMORA%" -wl -i "%SITE%\templates\page.tpl" -o "%%F" -c "main=%SITE%\content\%%F" ^
    -m "%SITE%\menu.txt" -mt "%SITE%\menu-template.txt" -s https://tea.example.org
  if errorlevel 1 goto failed
)
copy /y "%SITE%\assets\style.css" style.css >nul
if errorlevel 1 goto failed

echo The site is in %CD%; open index.html there with a browser.
popd
exit /b 0

:failed
popd
exit /b 1
