@echo off
rem Builds the example tea house site (examples\site) on Windows with one velmora run: every page
rem from templates\page.tpl with its own content file content\NAME.html (or content\NAME.md,
rem written in Markdown), written as NAME.html into the output folder, the news (a page for
rem every post news\NAME.md, written as news\NAME.html, news.html listing them, a feed and a
rem sitemap), and the stylesheet copied there. The batch file pages.batch finds the pages by
rem pattern, and velmora -b makes them all, several at once. A page that is up to date is skipped
rem by velmora itself, so running this again after an edit remakes only the pages that changed.
rem The output folder holds the site alone, ready to publish: the batch file, and the record
rem velmora keeps beside it, go into the folder of the same name with .deps added.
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
if "%OUT:~-1%"=="\" set "OUT=%OUT:~0,-1%"
set "DEPS=%OUT%.deps"
set "VELMORA=velmora.exe"
if not "%~2"=="" set "VELMORA=%~f2"

if not exist "%OUT%\" mkdir "%OUT%"
if not exist "%DEPS%\" mkdir "%DEPS%"
if not exist "%DEPS%\" exit /b 1
rem The output path is also the page's address, which the menu compares with its links: so
rem velmora runs in the output folder and writes each page under its bare name.
pushd "%OUT%"

rem The batch file describes the site in a few lines: one page for every content file, found by
rem the patterns content\*.html and content\*.md (velmora expands them, cmd.exe expands
rem nothing; NAME.md gives NAME.html, as the '*' takes NAME), the news, and the stylesheet
rem copied as it is. velmora splits a line at blanks; the quotes keep a path with blanks whole
rem (a '*' inside quotes would stand for itself, so the pattern stays outside them), and a
rem backslash is a path separator, no escape.
echo # The example site, written by build_site.bat.>"%DEPS%\pages.batch"
if errorlevel 1 goto failed
echo -c "main=%SITE%"\content\*.html -o *.html>>"%DEPS%\pages.batch"
echo -c "main=%SITE%"\content\*.md -o *.html>>"%DEPS%\pages.batch"
rem The news, the feed and the sitemap list pages: velmora makes them after the others.
rem The output path is the page's address as well, so its folder is written with a "/".
echo -i "%SITE%\templates\news.tpl" -c "main=%SITE%"\news\*.md -o news/*.html>>"%DEPS%\pages.batch"
echo -i "%SITE%\templates\feed.tpl" -o feed.xml>>"%DEPS%\pages.batch"
echo -i "%SITE%\templates\sitemap.tpl" -o sitemap.xml>>"%DEPS%\pages.batch"
echo -a "%SITE%"\assets\style.css -o style.css>>"%DEPS%\pages.batch"

rem The options on the command line are common to every page of the batch.
"%VELMORA%" -i "%SITE%\templates\page.tpl" -m "%SITE%\menu.txt" -mt "%SITE%\menu-template.txt" ^
  -s https://tea.example.org -b "%DEPS%\pages.batch"
if errorlevel 1 goto failed

echo The site is in %CD%; open index.html there with a browser.
popd
exit /b 0

:failed
popd
exit /b 1
