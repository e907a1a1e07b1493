@[Sitemap:**.html]
