<!DOCTYPE html>
<html lang="@[Tag:lang]">
<head>
<meta charset="utf-8">
<title>@[Tag:title] · Backstube Lindenhof</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header>
<span class="brand">Backstube Lindenhof</span>
<a class="switch" href="@[Tag:other]" hreflang="@[Tag:otherLang]">@[Tag:otherName]</a>
</header>
<nav><ul>
@[Menu]
</ul></nav>
<main>
@[Content:main]
</main>
</body>
</html>
