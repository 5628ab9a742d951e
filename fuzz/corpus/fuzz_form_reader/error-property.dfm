object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Items = 1
  end
end
