return "outside ran"
