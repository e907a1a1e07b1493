<!DOCTYPE html>
<html>
<head>@[Include:head.html]</head>
<body>
@[Content:main]
<p class="address">This page lives at @[RelativeURL].</p>
</body>
</html>
