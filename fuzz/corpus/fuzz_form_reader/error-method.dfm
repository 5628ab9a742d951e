object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    OnClick = NoSuchMethod
  end
end
