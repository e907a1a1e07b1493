<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@[Tag:title] · Lindenhof Tea House</title>
<meta name="description" content="@[Tag:summary]">
<link rel="canonical" href="@[SiteURL]">
<link rel="stylesheet" href="@[Root]style.css">
<link rel="alternate" type="application/atom+xml" title="Lindenhof news" href="@[Root]feed.xml">
</head>
<body>
@[Include:header.html]
<div class="layout">
<nav class="menu" aria-label="Site menu">
<ul>
@[Menu]
</ul>
</nav>
<main>
<article class="post">
<h1>@[Tag:title]</h1>
<p class="post-meta"><time>@[Tag:date]</time> · @[Tag:tags]</p>
@[Content:main]
</article>
<nav class="around" aria-label="More news">
@[List:news/*.html sort=date previous]<a rel="prev" href="@[EntryLink]">← @[Entry:title]</a>@[EndList]
@[List:news/*.html sort=date next]<a rel="next" href="@[EntryLink]">@[Entry:title] →</a>@[EndList]
</nav>
</main>
</div>
@[Include:footer.html]
</body>
</html>
