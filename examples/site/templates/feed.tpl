@[DefTag:title:Lindenhof Tea House: news]@[DefTag:author:Lindenhof Tea House]@[Feed:news/*.html sort=date reverse first=10]
