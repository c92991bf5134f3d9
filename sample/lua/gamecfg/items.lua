-- The kinds of item. Each `icon` is a sprite of uis/items_atlas.
return {
    {icon = "compass", chinese = "黄铜罗盘", english = "Brass compass"},
    {icon = "gem", chinese = "潮汐宝石", english = "Tide stone"},
    {icon = "potion", chinese = "珊瑚药水", english = "Coral tonic"},
    {icon = "lantern", chinese = "防风灯", english = "Storm lantern"},
    {icon = "fish", chinese = "蓝鳍鱼", english = "Bluefin"},
    {icon = "coin", chinese = "古金币", english = "Old doubloon"},
    {icon = "pearl", chinese = "月光珍珠", english = "Moon pearl"},
    {icon = "anchor", chinese = "铁锚", english = "Iron anchor"},
}
