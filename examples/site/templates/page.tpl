<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@[Tag:title] · Lindenhof Tea House</title>
<meta name="description" content="@[Tag:description]">
<link rel="canonical" href="@[SiteURL]">
<link rel="stylesheet" href="@[Root]style.css">
</head>
<body>
@[Include:header.html%logo and tagline]
<div class="layout">
<nav class="menu" aria-label="Site menu">
<ul>
@[Menu]
</ul>
</nav>
<main>
@[If:notice]<aside class="notice"><strong>Please note:</strong> @[Tag:notice]</aside>
@[End]@[Content:main]
</main>
</div>
@[Include:footer.html]
</body>
</html>
